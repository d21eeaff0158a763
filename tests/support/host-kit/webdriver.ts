// A minimal W3C WebDriver client over fetch: enough to drive the real host through WebKitWebDriver.

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

export interface ElementRef {
  [ELEMENT_KEY]: string;
}

export class WebDriverError extends Error {
  constructor(
    readonly command: string,
    readonly error: string,
    message: string,
  ) {
    super(`${command}: ${error}: ${message}`);
    this.name = "WebDriverError";
  }
}

export class WebDriverSession {
  private constructor(
    private readonly endpoint: string,
    readonly id: string,
  ) {}

  static async create(endpoint: string, capabilities: object, timeoutMs = 90_000): Promise<WebDriverSession> {
    const value = await send(endpoint, "POST", "/session", { capabilities: { alwaysMatch: capabilities } }, timeoutMs);
    return new WebDriverSession(endpoint, (value as { sessionId: string }).sessionId);
  }

  private command(method: string, path: string, body?: unknown): Promise<unknown> {
    return send(this.endpoint, method, `/session/${this.id}${path}`, body);
  }

  /** Runs a function body in the page; `arguments` holds args. */
  execute<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.command("POST", "/execute/sync", { script, args }) as Promise<T>;
  }

  /** Runs a function body whose last argument is the callback that ends it. */
  executeAsync<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.command("POST", "/execute/async", { script, args }) as Promise<T>;
  }

  /**
   * Runs the body of an async function in the page, with the arguments as `args`, and returns
   * what it returns; a rejection in the page rejects here with its text.
   */
  async run<T = unknown>(body: string, ...args: unknown[]): Promise<T> {
    const outcome = await this.executeAsync<{ value?: T; failed?: string }>(
      `const done = arguments[arguments.length - 1];
       (async (args) => {
${body}
       })([...arguments].slice(0, -1)).then((value) => done({ value }), (e) => done({ failed: String(e && e.stack || e) }));`,
      ...args,
    );
    if (outcome.failed !== undefined) throw new Error(`in the page: ${outcome.failed}`);
    return outcome.value as T;
  }

  async find(css: string): Promise<ElementRef> {
    return (await this.command("POST", "/element", { using: "css selector", value: css })) as ElementRef;
  }

  // WebKitWebDriver answers element clicks and key input in this host with "unsupported
  // operation" (it has no input synthesis for our window), so both are dispatched in the page.
  async click(css: string): Promise<void> {
    await this.execute(
      `const el = document.querySelector(arguments[0]);
       if (!el) throw new Error("no element " + arguments[0]);
       el.scrollIntoView({ block: "center" });
       el.click();`,
      css,
    );
  }

  /** Types text into a field as a user would: the value changes and an input event fires. */
  async type(css: string, text: string): Promise<void> {
    await this.execute(
      `const el = document.querySelector(arguments[0]);
       if (!el) throw new Error("no element " + arguments[0]);
       el.focus();
       const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
       Object.getOwnPropertyDescriptor(proto, "value").set.call(el, el.value + arguments[1]);
       el.dispatchEvent(new Event("input", { bubbles: true }));`,
      css,
      text,
    );
  }

  /** Enters the frame `element` of the current document; null returns to the top document. */
  async switchToFrame(element: ElementRef | null): Promise<void> {
    await this.command("POST", "/frame", { id: element });
  }

  async url(): Promise<string> {
    return (await this.command("GET", "/url")) as string;
  }

  async navigate(url: string): Promise<void> {
    await this.command("POST", "/url", { url });
  }

  async title(): Promise<string> {
    return (await this.command("GET", "/title")) as string;
  }

  /** PNG bytes of the viewport. */
  async screenshot(): Promise<Buffer> {
    return Buffer.from((await this.command("GET", "/screenshot")) as string, "base64");
  }

  /** Polls a page expression until it is truthy; returns its value. */
  async waitFor<T>(expression: string, timeoutMs = 10_000, what = expression): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    let last: unknown;
    for (;;) {
      try {
        last = await this.execute(`return (${expression});`);
        if (last) return last as T;
      } catch (error) {
        last = error;
      }
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${String(last)})`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  async close(): Promise<void> {
    await send(this.endpoint, "DELETE", `/session/${this.id}`).catch(() => undefined);
  }
}

async function send(
  endpoint: string,
  method: string,
  path: string,
  body?: unknown,
  timeoutMs = 30_000,
): Promise<unknown> {
  const response = await fetch(endpoint + path, {
    method,
    headers: body === undefined ? {} : { "Content-Type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const json = (await response.json().catch(() => ({}))) as { value?: { error?: string; message?: string } };
  if (!response.ok || (json.value && typeof json.value === "object" && "error" in json.value && json.value.error)) {
    throw new WebDriverError(
      `${method} ${path}`,
      json.value?.error ?? String(response.status),
      json.value?.message ?? "",
    );
  }
  return json.value ?? null;
}
