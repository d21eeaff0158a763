/** A server identifier: compared for equality, put into paths and sent back as received. */
export type Identifier = string | number;

/** A JSON object (not an array, not null). */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The member itself, never one inherited from the prototype ("constructor", "__proto__"…). */
export function ownMember(record: object, name: string): unknown {
  return Object.hasOwn(record, name) ? (record as Record<string, unknown>)[name] : undefined;
}
