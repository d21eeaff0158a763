import type { Locale } from "../../locale";
import { fixedTexts, translate } from "../catalogue";
import { focusTarget } from "./focus-targets";

export interface LanguageSwitcherProps {
  locale: Locale;
  onChange: (locale: Locale) => void;
}

const choices: readonly Locale[] = ["de", "en"];

export function LanguageSwitcher({ locale, onChange }: LanguageSwitcherProps) {
  return (
    <div class="language-switcher" role="group" aria-label={translate(locale, "language")}>
      {choices.map((choice) => (
        <button
          key={choice}
          type="button"
          data-active={choice === locale ? "true" : "false"}
          {...focusTarget("language", choice === locale)}
          aria-pressed={choice === locale ? "true" : "false"}
          onClick={() => onChange(choice)}
        >
          {fixedTexts.languageButtons[choice]}
        </button>
      ))}
    </div>
  );
}
