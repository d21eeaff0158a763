import type { Locale } from "../../locale";
import { translate } from "../catalogue";

/** Three shimmering placeholder blocks while the project list loads. */
export function LoadingGrid({ locale }: { locale: Locale }) {
  return (
    <div class="loading-grid" aria-label={translate(locale, "loadingProjects")}>
      <div />
      <div />
      <div />
    </div>
  );
}
