// 7: memory without a GPU. This machine has no render node (/dev/dri/renderD*), so whatever GL the
// toolkit or the engine sets up runs on Mesa's software rasteriser (llvmpipe, with LLVM). The bare
// program is started with each setting side by side in the same rounds; for each, the PSS of the
// whole tree and the part of it that is Mesa's and LLVM's library pages in the UI and web processes.
// GDK's GLX probe runs only in the first GTK program on an X server (it leaves its findings on the root
// window), so after the first round GDK_GL=disable shows no difference here.
import { existsSync } from "node:fs";
import { descendants, mappedPssKiB, pssMiB, sleep } from "../../tests/support/host-kit";
import { BASELINE, DIST, HOST, RUNS } from "../config";
import { webkitStart } from "../programs";
import { fmt, load, median, out, save } from "../report";

const MESA =
  /\/(libLLVM[^/]*|libgallium[^/]*|[a-z0-9_]+_dri\.so|libEGL_mesa[^/]*|libGLX_mesa[^/]*|libglapi[^/]*|libgbm[^/]*)$/;

/** Mesa's and LLVM's library pages (MiB of PSS) in the UI process and in the web process. */
function mesaMiB(root: number): { ui: number; web: number } {
  const web = descendants(root).find((p) => p.name === "WebKitWebProces");
  return { ui: mappedPssKiB(root, MESA) / 1024, web: web ? mappedPssKiB(web.pid, MESA) / 1024 : NaN };
}

export async function tuning(): Promise<void> {
  // Unset (undefined) rather than inherited: each variant states every setting it depends on.
  const shm = { WEBKIT_DISABLE_DMABUF_RENDERER: "1" };
  const variants: [string, string, string[], NodeJS.ProcessEnv][] = [
    ["bare program, engine defaults", BASELINE, [DIST], { WEBKIT_DISABLE_DMABUF_RENDERER: undefined }],
    ["bare program, `WEBKIT_DISABLE_DMABUF_RENDERER=1`", BASELINE, [DIST], shm],
    ["bare program, the same + `GDK_GL=disable`", BASELINE, [DIST], { ...shm, GDK_GL: "disable" }],
    [
      "bare program, the same + hardware acceleration policy NEVER",
      BASELINE,
      [DIST, "no-acceleration"],
      { ...shm, GDK_GL: "disable" },
    ],
    [
      "bare program, `WEBKIT_DISABLE_DMABUF_RENDERER=1` + `GDK_GL=disable` + `WEBKIT_WEB_RENDER_DEVICE_FILE` naming no device (the host's settings)",
      BASELINE,
      [DIST],
      { ...shm, GDK_GL: "disable", WEBKIT_WEB_RENDER_DEVICE_FILE: "/dev/dri/no-render-node" },
    ],
    ["host (its own choice for this machine)", HOST, [], { WEBKIT_DISABLE_DMABUF_RENDERER: undefined }],
  ];
  const ms = variants.map(() => [] as number[]);
  const mib = variants.map(() => [] as number[]);
  const mesaUi = variants.map(() => [] as number[]);
  const mesaWeb = variants.map(() => [] as number[]);
  const loads: string[] = [];
  for (let i = 0; i < RUNS; i++) {
    loads.push(load());
    for (const [k, [, exe, args, env]] of variants.entries()) {
      const run = await webkitStart(exe, args, env);
      await sleep(1000);
      mib[k].push(pssMiB(run.pid).mib);
      const mesa = mesaMiB(run.pid);
      mesaUi[k].push(mesa.ui);
      mesaWeb[k].push(mesa.web);
      ms[k].push(run.ms);
      await run.stop();
    }
  }
  const renderNode = existsSync("/dev/dri") ? "present" : "absent";
  out(`## 7. Memory without a GPU (render node ${renderNode}; median of ${RUNS}; load: ${loads.join(" | ")})`);
  out();
  out(
    "| program, setting | start-up ms | PSS MiB after load | Mesa + LLVM pages, UI process MiB | Mesa + LLVM pages, web process MiB |",
  );
  out("|---|---|---|---|---|");
  for (const [k, [name]] of variants.entries()) {
    out(
      `| ${name} | ${fmt(median(ms[k]))} | ${fmt(median(mib[k]), 1)} | ${fmt(median(mesaUi[k]), 1)} | ${fmt(median(mesaWeb[k]), 1)} |`,
    );
  }
  out();
  save();
}
