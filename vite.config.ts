import { defineConfig } from "vite";

// The service origin is one build setting shared with the host's content security policy.
const serviceOrigin = process.env.RIROZU_SERVICE_ORIGIN ?? "https://rirozu.com";

// The development policy the host would send: the production policy, with the development server
// (http and its websocket) allowed to connect, and script-src 'self' since the dev server has no hashes.
function developmentPolicy(origin: string): string {
  const url = new URL(origin);
  const subdomains = `https://*.${url.hostname}`;
  const dev = "127.0.0.1:1420";
  return [
    "default-src 'self'",
    `connect-src 'self' http://${dev} ws://${dev} ${origin} ${subdomains}`,
    `img-src 'self' data: blob: ${origin} ${subdomains}`,
    "style-src 'self' 'unsafe-inline'",
    "font-src 'self'",
    "frame-src 'none'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
    "script-src 'self'",
  ].join("; ");
}

export default defineConfig({
  root: "page",
  base: "/",
  publicDir: false,
  define: {
    __RIROZU_SERVICE_ORIGIN__: JSON.stringify(serviceOrigin),
  },
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2022",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  server: {
    host: "127.0.0.1",
    port: 1420,
    strictPort: true,
    headers: { "Content-Security-Policy": developmentPolicy(serviceOrigin) },
  },
  test: {
    root: ".",
    include: ["page/**/*.test.ts", "page/**/*.test.tsx"],
    environment: "node",
  },
});
