import { Icon } from "./icon";

export function ErrorBanner({ message }: { message: string }) {
  return (
    <div class="error-banner" role="alert">
      <Icon name="CircleAlert" size={18} hidden />
      <span>{message}</span>
    </div>
  );
}
