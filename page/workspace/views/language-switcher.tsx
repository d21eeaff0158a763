import { translate, type Locale } from "../catalogue";

export interface LanguageSwitcherProps {
  locale: Locale;
  onChange: (locale: Locale) => void;
}

const choices: readonly { locale: Locale; text: string }[] = [
  { locale: "de", text: "DE" },
  { locale: "en", text: "EN" },
];

export function LanguageSwitcher({ locale, onChange }: LanguageSwitcherProps) {
  return (
    <div class="language-switcher" role="group" aria-label={translate(locale, "language")}>
      {choices.map((choice) => (
        <button
          key={choice.locale}
          type="button"
          data-active={choice.locale === locale ? "true" : "false"}
          onClick={() => onChange(choice.locale)}
        >
          {choice.text}
        </button>
      ))}
    </div>
  );
}
