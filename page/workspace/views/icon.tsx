import {
  ArrowRight,
  Check,
  ChevronDown,
  CircleAlert,
  ExternalLink,
  FilePenLine,
  FolderKanban,
  LoaderCircle,
  LockKeyhole,
  LogOut,
  Mail,
  RefreshCw,
  Send,
  ShieldCheck,
  Sparkles,
  type IconNode,
} from "lucide";

// Only these glyphs are bundled; the package's other exports are tree-shaken away.
export const glyphs = {
  ArrowRight,
  Check,
  ChevronDown,
  CircleAlert,
  ExternalLink,
  FilePenLine,
  FolderKanban,
  LoaderCircle,
  LockKeyhole,
  LogOut,
  Mail,
  RefreshCw,
  Send,
  ShieldCheck,
  Sparkles,
} satisfies Record<string, IconNode>;

export type IconName = keyof typeof glyphs;

export interface IconProps {
  name: IconName;
  size: number;
  /** Keeps the icon from assistive technology (`aria-hidden="true"`). */
  hidden?: boolean;
  class?: string;
}

/** A glyph as an inline `svg`, coloured by the text colour of its container. */
export function Icon({ name, size, hidden = false, class: className }: IconProps) {
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="2"
      stroke-linecap="round"
      stroke-linejoin="round"
      class={className}
      aria-hidden={hidden ? "true" : undefined}
    >
      {glyphs[name].map(([tag, attrs], index) => {
        const Shape = tag as "path";
        return <Shape key={index} {...(attrs as Record<string, string>)} />;
      })}
    </svg>
  );
}
