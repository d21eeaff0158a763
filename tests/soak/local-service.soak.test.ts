// The local stand-in under 200 concurrent clients on loopback for a bounded time: every answer must
// be the expected one, and the server must still be up and answering at the end.
import { afterAll, beforeAll, expect, test } from "vitest";
import { Agent, request } from "node:http";
import { readdirSync, readFileSync } from "node:fs";
import { startLocalService, type LocalService } from "../support/local-service";

const CLIENTS = Number(process.env.SOAK_CLIENTS ?? 200);
const SECONDS = Number(process.env.SOAK_SECONDS ?? 60);

let service: LocalService;
let token: string;

beforeAll(async () => {
  service = await startLocalService({ control: true, draftStepMs: 50 });
  token = (await service.signIn()).accessToken;
});

afterAll(async () => {
  await service?.stop();
});

interface Answer {
  status: number;
  body: string;
}

const agent = new Agent({ keepAlive: true, maxSockets: CLIENTS });

function call(method: string, path: string, body?: unknown): Promise<Answer> {
  return new Promise((resolve, reject) => {
    const payload = body === undefined ? undefined : JSON.stringify(body);
    const req = request(
      `${service.origin}${path}`,
      {
        method,
        agent,
        headers: {
          Accept: "application/json",
          Authorization: `Bearer ${token}`,
          Origin: "rirozu-app://localhost",
          ...(payload === undefined ? {} : { "Content-Type": "application/json" }),
        },
        timeout: 15_000,
      },
      (res) => {
        let text = "";
        res.setEncoding("utf8");
        res.on("data", (chunk) => (text += chunk));
        res.on("end", () => resolve({ status: res.statusCode ?? 0, body: text }));
        res.on("error", reject);
      },
    );
    req.on("timeout", () => req.destroy(new Error("timeout")));
    req.on("error", reject);
    req.end(payload);
  });
}

// One client's round: the calls the page makes, each with the answer it must get.
async function round(client: number, n: number): Promise<string | null> {
  const expectStatus = (what: string, answer: Answer, status: number) =>
    answer.status === status ? null : `${what}: ${answer.status} ${answer.body.slice(0, 120)}`;
  switch (n % 5) {
    case 0: {
      const a = await call("GET", "/api/desktop-control/projects");
      if (a.status === 200 && (JSON.parse(a.body) as { projects: unknown[] }).projects.length !== 5)
        return "list: not 5 projects";
      return expectStatus("list", a, 200);
    }
    case 1:
      return expectStatus(
        "project",
        await call("GET", `/api/desktop-control/projects/${encodeURIComponent("studio/42")}`),
        200,
      );
    case 2: {
      const created = await call("POST", "/api/desktop-control/drafts", {
        projectId: 101,
        moduleId: "website_copy",
        action: "update",
        prompt: `Soak ${client}/${n}`,
      });
      const failure = expectStatus("draft", created, 201);
      if (failure) return failure;
      const id = (JSON.parse(created.body) as { draft: { id: number } }).draft.id;
      return expectStatus("draft read", await call("GET", `/api/desktop-control/drafts/${id}`), 200);
    }
    case 3:
      return expectStatus(
        "mailerlite",
        await call("POST", "/api/desktop-control/integrations/mailerlite", {
          projectId: 101,
          apiKey: `mlk-soak-${client}-0123456789`,
        }),
        200,
      );
    default:
      // A refusal is an answer too: the quota-free project refuses a menu draft.
      return expectStatus(
        "refused draft",
        await call("POST", "/api/desktop-control/drafts", {
          projectId: "alpen-7",
          moduleId: "restaurant_menus",
          action: "weekly",
          prompt: "x",
        }),
        402,
      );
  }
}

/** The stand-in this test started: our child process. */
function serverPid(): number {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === process.pid && readFileSync(`/proc/${entry}/cmdline`, "utf8").includes("rirozu-local-service"))
        return Number(entry);
    } catch {
      // gone
    }
  }
  throw new Error("stand-in process not found");
}

function residentKb(pid: number): number {
  return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
}

test(`${CLIENTS} concurrent clients for ${SECONDS} s: every answer as expected, the server still up`, async () => {
  const pid = serverPid();
  const rssBefore = residentKb(pid);
  const deadline = Date.now() + SECONDS * 1000;
  let completed = 0;
  const failures: string[] = [];
  const client = async (id: number) => {
    for (let n = id; Date.now() < deadline; n++) {
      try {
        const failure = await round(id, n);
        if (failure && failures.length < 20) failures.push(failure);
      } catch (error) {
        if (failures.length < 20) failures.push(`client ${id}: ${String(error)}`);
      }
      completed++;
    }
  };
  await Promise.all(Array.from({ length: CLIENTS }, (_, id) => client(id)));
  agent.destroy();
  const rssAfter = residentKb(pid);
  console.log(
    `stand-in: ${CLIENTS} clients, ${SECONDS} s, ${completed} rounds (${Math.round(completed / SECONDS)}/s), ` +
      `${failures.length} failures; RSS ${rssBefore} → ${rssAfter} kB`,
  );
  expect(failures).toEqual([]);
  expect(completed).toBeGreaterThan(CLIENTS);
  // Still up and answering.
  const last = await fetch(`${service.origin}/api/desktop-control/projects`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  expect(last.status).toBe(200);
});
