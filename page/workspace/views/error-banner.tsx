import { Icon } from "./icon";

/** The id of the banner's text, which describes the control that gets the user out of the failure. */
export const ERROR_TEXT_ID = "error-text";

export function ErrorBanner({ message }: { message: string }) {
  return (
    <div class="error-banner" role="alert">
      <Icon name="CircleAlert" size={18} hidden />
      <span id={ERROR_TEXT_ID}>{message}</span>
    </div>
  );
}
