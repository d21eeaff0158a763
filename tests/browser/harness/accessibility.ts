export interface Violation {
  id: string;
  impact: string;
  help: string;
  targets: string[];
}

/**
 * Violations we keep on purpose, each with its reason; everything else fails the scan.
 * All are contrast findings of the light palette: slate "body" text on the pale tints, kept as
 * designed at 4.2–4.4:1 (a hair under 4.5:1, in secondary labels that sit beside their own
 * headings). The dark and high-contrast schemes have none of them.
 */
const explained: { id: string; target: RegExp; reason: string }[] = [
  {
    id: "color-contrast",
    target: /^(\.language-switcher > )?button\[data-active="false"\]$/,
    reason: "body on surface-2, 4.3:1",
  },
  { id: "color-contrast", target: /account-block > \.micro-label/, reason: "body on surface-2, 4.3:1" },
  {
    id: "color-contrast",
    // The selected project's item, whichever attribute axe names it by (or its texts' span, the third
    // child of the option, where that alone is unique).
    target:
      /(project-nav-item\[data-active="true"\]|button\[aria-(current|selected)="true"\]).*small|^span:nth-child\(3\) > small$/,
    reason: "body on the active tint, 4.4:1",
  },
  { id: "color-contrast", target: /access-banner > div > p/, reason: "body on the banner tints, 4.2:1" },
];

export function unexplained(violations: Violation[]): Violation[] {
  return violations
    .map((v) => ({
      ...v,
      targets: v.targets.filter((t) => !explained.some((e) => e.id === v.id && e.target.test(t))),
    }))
    .filter((v) => v.targets.length > 0);
}
