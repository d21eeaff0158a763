import { defineConfig } from "vite";

import { contentPolicy, developmentServer } from "./policy/content-policy";

// The service origin is one build setting shared with the host's content security policy.
const serviceOrigin = process.env.RIROZU_SERVICE_ORIGIN ?? "https://rirozu.com";
const [developmentHost, developmentPort] = developmentServer.split(":");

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
    host: developmentHost,
    port: Number(developmentPort),
    strictPort: true,
    // The development policy the host would send; the dev server's scripts have no hashes.
    headers: { "Content-Security-Policy": contentPolicy({ serviceOrigin, developmentServer }) },
  },
  test: {
    root: ".",
    include: ["page/**/*.test.ts", "page/**/*.test.tsx"],
    environment: "node",
  },
});
