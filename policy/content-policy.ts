import { readFileSync } from "node:fs";

// The page tooling's reader of content-policy.json (the host compiles the same file into its table).

interface PolicyTemplate {
  directives: string[][];
  scriptSources: string[];
  developmentServer: string;
}

const template: PolicyTemplate = JSON.parse(readFileSync(new URL("./content-policy.json", import.meta.url), "utf8"));

/** host:port of the development server, as the policy file names it. */
export const developmentServer = template.developmentServer;

export interface PolicyValues {
  serviceOrigin: string;
  /** host:port of the development server; without it, its sources are left out. */
  developmentServer?: string;
  /** Script hashes ("'sha256-…'") appended to script-src after its fixed sources. */
  scriptHashes?: string[];
}

/** The policy text with the placeholders filled, directives in the file's order, script-src last. */
export function contentPolicy({ serviceOrigin, developmentServer, scriptHashes = [] }: PolicyValues): string {
  const values: Record<string, string | undefined> = {
    "service-origin": serviceOrigin,
    "service-subdomains": `https://*.${new URL(serviceOrigin).hostname}`,
    "development-server": developmentServer,
  };
  const expand = (source: string): string[] => {
    let missing = false;
    const text = source.replace(/\{([^}]*)\}/g, (_, name: string) => {
      const value = values[name];
      if (value === undefined) missing = true;
      return value ?? "";
    });
    return missing ? [] : [text];
  };
  const directives = template.directives.map(([name, ...sources]) => [name, ...sources.flatMap(expand)]);
  directives.push(["script-src", ...template.scriptSources, ...scriptHashes]);
  return directives.map((parts) => parts.join(" ")).join("; ");
}
