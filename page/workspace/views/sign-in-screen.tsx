import type { Locale } from "../../locale";
import { translate, type CatalogueKey } from "../catalogue";
import { BrandMark } from "./brand-mark";
import { ERROR_TEXT_ID, ErrorBanner } from "./error-banner";
import { Icon } from "./icon";
import { LanguageSwitcher } from "./language-switcher";
import { focusTarget } from "./focus-targets";

export interface SignInScreenProps {
  /** Waiting for the browser: the button shows the spinner and the waiting text. */
  busy: boolean;
  /** The browser is being opened: the button is disabled until it has been asked. */
  opening?: boolean;
  error: string | null;
  onSignIn: () => void;
  locale: Locale;
  onLocale: (locale: Locale) => void;
}

export function SignInScreen({ busy, opening = false, error, onSignIn, locale, onLocale }: SignInScreenProps) {
  const t = (key: CatalogueKey) => translate(locale, key);
  return (
    <main class="sign-in-screen">
      <section class="sign-in-card">
        <div class="sign-in-top">
          <BrandMark />
          <LanguageSwitcher locale={locale} onChange={onLocale} />
        </div>
        <div class="sign-in-mark" aria-hidden="true">
          <Icon name="ShieldCheck" size={28} />
        </div>
        <span class="micro-label">{t("secureAccess")}</span>
        <h1 id="sign-in-hero">{t("hero")}</h1>
        <p id="sign-in-detail">{t("heroDetail")}</p>
        {error ? <ErrorBanner message={error} /> : null}
        <button
          // Built anew for each state, so that a screen reader reads its new name and description.
          key={`${String(busy)}|${error ?? ""}`}
          type="button"
          class="primary-button sign-in-button"
          {...focusTarget("signIn")}
          // Not `disabled` while the browser opens: a disabled button would lose the focus.
          aria-disabled={opening ? "true" : undefined}
          aria-describedby={error ? ERROR_TEXT_ID : "sign-in-hero sign-in-detail"}
          onClick={() => {
            if (!opening) onSignIn();
          }}
        >
          {busy ? (
            <>
              <Icon name="LoaderCircle" size={18} class="spin" hidden />
              {t("waitingBrowser")}
            </>
          ) : (
            <>
              <Icon name="ExternalLink" size={18} hidden />
              {t("signInBrowser")}
              <Icon name="ArrowRight" size={18} hidden />
            </>
          )}
        </button>
        <p class="privacy-note">
          <Icon name="LockKeyhole" size={14} hidden />
          {t("passwordPrivacy")}
        </p>
      </section>
      <div class="sign-in-aside" aria-hidden="true">
        <span class="micro-label">{t("builtInBoundary")}</span>
        <div class="scope-line">
          <Icon name="Check" size={15} />
          {t("weeklyMenu")}
        </div>
        <div class="scope-line">
          <Icon name="Check" size={15} />
          {t("monthlyMenu")}
        </div>
        <div class="scope-line locked">
          <Icon name="LockKeyhole" size={15} />
          {t("everythingElse")}
        </div>
      </div>
    </main>
  );
}
