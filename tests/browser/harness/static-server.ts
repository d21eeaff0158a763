import { createHash } from "node:crypto";
import { readFileSync, readdirSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { join, relative, resolve, sep } from "node:path";

import { contentPolicy } from "../../../policy/content-policy";

// Serves a page build the way the host does: same keys, same fallback to the entry
// document, same headers, and the served content security policy on HTML.

const MEDIA_TYPES: Record<string, string> = {
  html: "text/html",
  js: "text/javascript",
  css: "text/css",
  svg: "image/svg+xml",
  png: "image/png",
  json: "application/json",
};

function sha256Source(bytes: Buffer | string): string {
  return `'sha256-${createHash("sha256").update(bytes).digest("base64")}'`;
}

function inlineScripts(html: string): string[] {
  const found: string[] = [];
  for (const match of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)) {
    if (!/\bsrc\s*=/.test(match[1]) && match[2].length > 0) found.push(match[2]);
  }
  return found;
}

function listFiles(root: string): Map<string, Buffer> {
  const files = new Map<string, Buffer>();
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const full = join(dir, name);
      if (statSync(full).isDirectory()) walk(full);
      else files.set("/" + relative(root, full).split(sep).join("/"), readFileSync(full));
    }
  };
  walk(root);
  return files;
}

export interface StaticServer {
  origin: string;
  /** The policy sent with every HTML document. */
  policyFor(key: string): string;
  close(): Promise<void>;
}

export async function startStaticServer(distDir: string, serviceOrigin: string): Promise<StaticServer> {
  const root = resolve(distDir);
  const files = listFiles(root);
  if (!files.has("/index.html")) throw new Error(`no index.html in ${root}; build the page first`);
  const scriptHashes = [...files].filter(([key]) => key.endsWith(".js")).map(([, bytes]) => sha256Source(bytes));
  const policyFor = (key: string) => {
    const own = inlineScripts(files.get(key)!.toString("utf8")).map(sha256Source);
    return contentPolicy({ serviceOrigin, scriptHashes: [...scriptHashes, ...own] });
  };

  const resolveAsset = (rawUrl: string): string | undefined => {
    let path = rawUrl.split(/[?#]/, 1)[0];
    if (path.endsWith("/")) path = path.slice(0, -1);
    try {
      path = decodeURIComponent(path);
    } catch {
      path = "";
    }
    path = path === "" ? "index.html" : path.replace(/^\//, "");
    for (const candidate of [path, `${path}.html`, `${path}/index.html`, "index.html"]) {
      const key = candidate.startsWith("/") ? candidate : `/${candidate}`;
      if (files.has(key)) return key;
    }
    return undefined;
  };

  let origin = "";
  const server: Server = createServer((req, res) => {
    const key = resolveAsset(req.url ?? "/");
    if (!key) {
      res.writeHead(500, { "Content-Type": "text/plain", "Access-Control-Allow-Origin": origin });
      res.end(`asset not found: ${req.url}`);
      return;
    }
    const extension = key.slice(key.lastIndexOf(".") + 1);
    const headers: Record<string, string> = {
      "Content-Type": MEDIA_TYPES[extension] ?? "application/octet-stream",
      "Access-Control-Allow-Origin": origin,
    };
    if (extension === "html") headers["Content-Security-Policy"] = policyFor(key);
    res.writeHead(200, headers);
    res.end(files.get(key));
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    origin,
    policyFor,
    close: () =>
      new Promise<void>((ok) => {
        server.closeAllConnections();
        server.close(() => ok());
      }),
  };
}
