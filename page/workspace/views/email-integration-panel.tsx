import { useRef } from "preact/hooks";
import type { Project } from "../../service/model";
import type { Locale } from "../../locale";
import { fixedTexts, translate } from "../catalogue";
import { focusTarget } from "./focus-targets";
import { Icon } from "./icon";

const KEY_FIELD_ID = "mailerlite-api-key";

/**
 * A key for the key field that changes with each connect result while focus is elsewhere. Orca (WebKitGTK) keeps
 * the text field typed in last as its caret context and stays silent when focus comes back to that same object;
 * a field built anew is a new object and is named again. A field the user is typing in is left alone.
 */
function useFreshFieldKey(message: IntegrationMessageView | null | undefined): number {
  const key = useRef(0);
  const seen = useRef(message);
  if (message !== seen.current) {
    seen.current = message;
    if (typeof document === "undefined" || document.activeElement?.id !== KEY_FIELD_ID) key.current += 1;
  }
  return key.current;
}

/** The id of the result line, which describes the connect button after a failure. */
export const INTEGRATION_MESSAGE_ID = "integration-message";

export interface IntegrationMessageView {
  ok: boolean;
  text: string;
}

export interface EmailIntegrationPanelProps {
  project: Project;
  apiKey: string;
  busy: boolean;
  message: IntegrationMessageView | null | undefined;
  locale: Locale;
  onApiKey: (text: string) => void;
  onConnect: () => void;
  onActivate: () => void;
}

export function EmailIntegrationPanel(props: EmailIntegrationPanelProps) {
  const { project, apiKey, busy, message, locale } = props;
  const integration = project.integrations?.mailerlite;
  if (!integration || integration.available !== true) return null;

  const locked = integration.locked === true;
  const connected = integration.connected === true;
  const badge = connected ? "connected" : locked ? "locked" : "readyToConnect";
  const failure = message && !message.ok ? message.text : null;
  const fieldKey = useFreshFieldKey(message);

  return (
    <section
      class={locked ? "panel integration-panel is-locked" : "panel integration-panel"}
      aria-labelledby="mailerlite-title"
    >
      <div class="panel-heading integration-heading">
        <div class="icon-chip">
          <Icon name="Mail" size={19} hidden />
        </div>
        <div>
          <span class="micro-label">{translate(locale, "emailIntegration")}</span>
          <h2 id="mailerlite-title">{fixedTexts.mailerLite}</h2>
        </div>
        <span class={connected ? "status-badge is-connected" : "status-badge"}>{translate(locale, badge)}</span>
      </div>
      <p class="integration-copy">{translate(locale, locked ? "mailerLiteLockedDetail" : "mailerLiteDetail")}</p>
      {connected ? (
        <p class="integration-hint">
          {translate(locale, "savedKey")}: <strong>{integration.keyHint ?? ""}</strong>
        </p>
      ) : null}
      <div class="integration-form">
        <label class="field-label" for="mailerlite-api-key">
          {translate(locale, "apiKey")}
        </label>
        <input
          key={fieldKey}
          id={KEY_FIELD_ID}
          // The label is shown in capitals; the name is the written text.
          aria-label={translate(locale, "apiKey")}
          type="password"
          autocomplete="off"
          spellcheck={false}
          placeholder={translate(locale, "apiKeyPlaceholder")}
          value={apiKey}
          disabled={locked}
          onInput={(event) => props.onApiKey(event.currentTarget.value)}
        />
        <button
          // Built anew with each failure, so that a screen reader reads the new description.
          key={failure ?? ""}
          type="button"
          class="primary-button"
          {...focusTarget("connect")}
          // While a request runs the button only says so: a disabled button would lose the focus.
          disabled={locked || (!busy && apiKey.trim() === "")}
          aria-disabled={busy ? "true" : undefined}
          aria-describedby={failure !== null ? INTEGRATION_MESSAGE_ID : undefined}
          onClick={() => {
            if (!busy) props.onConnect();
          }}
        >
          {busy ? (
            <Icon name="LoaderCircle" size={17} class="spin" hidden={false} />
          ) : (
            <Icon name="Mail" size={17} hidden={false} />
          )}
          {translate(locale, connected ? "replaceConnection" : "connectMailerLite")}
        </button>
      </div>
      {locked ? (
        <button type="button" class="secondary-button" onClick={props.onActivate}>
          <Icon name="LockKeyhole" size={15} hidden={false} />
          {translate(locale, "activatePlan")}
        </button>
      ) : null}
      <p class="integration-security">
        <Icon name="LockKeyhole" size={14} hidden={false} />
        {translate(locale, "apiKeySecurity")}
      </p>
      {message ? (
        <p
          id={INTEGRATION_MESSAGE_ID}
          class={message.ok ? "integration-message success" : "integration-message error"}
          {...focusTarget("integrationMessage")}
          // Focus comes here after a connect: a focused region is read by its name.
          role="region"
          aria-label={message.text}
          aria-live={message.ok ? "polite" : "assertive"}
          tabIndex={-1}
        >
          {message.text}
        </p>
      ) : null}
    </section>
  );
}
