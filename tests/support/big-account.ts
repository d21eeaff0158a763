// An agency's account as the service's project list answers it: tens of thousands of website
// projects, served by the local stand-in's fault rule in place of its demo list, so the rest of the
// stand-in (sign-in, drafts) works as always.
import type { FaultRule, LocalService } from "./local-service";

const TRADES = ["Bakery", "Cafe", "Studio", "Garage", "Florist", "Bistro", "Salon", "Dental", "Hotel", "Pizzeria"];

/** The name of the project at `index` (0-based): a trade and a five-digit number, ASCII only. */
export const bigAccountName = (index: number) =>
  `${TRADES[index % TRADES.length]} ${String(index + 1).padStart(5, "0")}`;

/** `count` service records; one in four projects is read-only, so the badges differ. */
export function bigAccountRecords(count: number): unknown[] {
  return Array.from({ length: count }, (_, index) => ({
    id: `site-${index + 1}`,
    projectName: bigAccountName(index),
    // Small records: the stand-in takes a control body of at most 16 MiB.
    permissions: { allowedModules: ["website_copy"] },
    subscription:
      index % 4 === 3
        ? { status: "past_due", canPublish: false, readOnly: true }
        : { status: "active", canPublish: true, readOnly: false },
  }));
}

/** The fault rule that answers the project list with `count` projects. */
export function bigAccountRule(count: number): FaultRule {
  return {
    method: "GET",
    path: "/api/desktop-control/projects",
    status: 200,
    body: { projects: bigAccountRecords(count) },
  };
}

/** Makes the stand-in answer its project list with `count` projects until its faults are cleared. */
export async function serveBigAccount(service: LocalService, count: number): Promise<void> {
  await service.clearFaults();
  await service.fault(bigAccountRule(count));
}
