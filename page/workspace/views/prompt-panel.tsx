import type { JSX } from "preact";
import type { MenuQuota, Permission, Project } from "../../service/model";
import type { Locale } from "../../locale";
import { fixedTexts, localeTexts, PROMPT_MAX_LENGTH, translate } from "../catalogue";
import { areaOptions } from "../area-options";
import { areaDescription } from "../labels";
import { firstFileOf, type PhotoProblem } from "../photo-check";
import { ERROR_TEXT_ID } from "./error-banner";
import { Icon } from "./icon";
import { focusTarget } from "./focus-targets";

export interface PromptPanelProps {
  locale: Locale;
  project: Project;
  selectedPermissionKey: string;
  selectedPermission: Permission | null | undefined;
  menuType: "weekly" | "monthly" | null | undefined;
  selectedQuota: MenuQuota | null | undefined;
  promptText: string;
  menuPhoto: File | null | undefined;
  /** Why the last file offered as the photo was not taken. */
  menuPhotoProblem?: PhotoProblem | null;
  creating: boolean;
  /** The workspace's error text: it describes the create button after a failed request. */
  errorText?: string | null;
  /** The controller's `canCreatePreview`. */
  canCreate: boolean;
  onPermissionKey: (key: string) => void;
  onPromptText: (text: string) => void;
  /** Checks and takes (or refuses) a photo; resolves when the field shows the outcome. */
  onMenuPhoto: (file: File | null) => Promise<void> | void;
  onCreate: () => void;
}

export function PromptPanel(props: PromptPanelProps) {
  const { locale, project, selectedPermission, menuType, selectedQuota, promptText, menuPhoto, creating } = props;
  const locked = project.subscription.canPublish !== true;
  const help = selectedPermission ? areaDescription(locale, selectedPermission) : null;
  const errorText = props.errorText ?? null;
  const describedBy = [help ? "module-help" : null, selectedQuota != null ? "module-quota" : null].filter(Boolean);

  const chooseArea = (event: JSX.TargetedEvent<HTMLSelectElement>) => {
    // A photo belongs to the menu it was chosen for. After an area change the field shows no
    // file (or is gone), so a photo kept behind it would act unseen: enabling the button, or
    // going out with a menu the user did not choose it for.
    if (menuPhoto != null) props.onMenuPhoto(null);
    props.onPermissionKey(event.currentTarget.value);
  };
  // A field built anew while a photo is held (after a language switch) shows that photo again.
  const showHeldPhoto = (input: HTMLInputElement | null) => {
    if (input === null || menuPhoto == null || (input.files?.length ?? 0) > 0) return;
    const chosen = new DataTransfer();
    chosen.items.add(menuPhoto);
    input.files = chosen.files;
  };
  const choosePhoto = (event: JSX.TargetedEvent<HTMLInputElement>) => {
    const files = event.currentTarget.files;
    void props.onMenuPhoto(files && files.length > 0 ? files[0] : null);
  };
  // A photo dropped anywhere on the panel, or pasted while focus is in it, goes to the photo field.
  const takesPhoto = menuType != null && !locked;
  const dragOver = (event: JSX.TargetedDragEvent<HTMLDivElement>) => {
    if (!takesPhoto || !(event.dataTransfer?.types.includes("Files") ?? false)) return;
    event.preventDefault();
    event.dataTransfer!.dropEffect = "copy";
  };
  const drop = (event: JSX.TargetedDragEvent<HTMLDivElement>) => {
    const file = takesPhoto ? firstFileOf(event.dataTransfer) : null;
    if (file === null) return;
    event.preventDefault();
    void props.onMenuPhoto(file);
  };
  const paste = (event: JSX.TargetedClipboardEvent<HTMLDivElement>) => {
    const file = takesPhoto ? firstFileOf(event.clipboardData) : null;
    if (file === null) return;
    event.preventDefault();
    // A keyboard user hears what the field took: focus goes to it, described by the outcome.
    void Promise.resolve(props.onMenuPhoto(file)).then(() => document.getElementById("menu-photo")?.focus());
  };
  const problem = props.menuPhotoProblem ?? null;
  const photoNote =
    problem !== null
      ? localeTexts(locale).photoProblems[problem]
      : menuPhoto != null
        ? localeTexts(locale).photoChosen(menuPhoto.name)
        : null;

  return (
    <div
      class={locked ? "panel prompt-panel is-locked" : "panel prompt-panel"}
      onDragOver={dragOver}
      onDrop={drop}
      onPaste={paste}
    >
      <div class="panel-heading">
        <div class="icon-chip">
          <Icon name="Sparkles" size={19} hidden />
        </div>
        <div>
          <span class="micro-label">{translate(locale, "newRequest")}</span>
          <h2>{translate(locale, "describeChange")}</h2>
        </div>
      </div>

      <label class="field-label" for="module">
        {translate(locale, "approvedArea")}
      </label>
      <div class="select-wrap">
        <select
          id="module"
          // The label is shown in capitals; the name is the written text.
          aria-label={translate(locale, "approvedArea")}
          aria-describedby={describedBy.length > 0 ? describedBy.join(" ") : undefined}
          value={props.selectedPermissionKey}
          onChange={chooseArea}
        >
          {areaOptions(locale, project.permissions).map(({ key, label }, index) => (
            <option key={index} value={key}>
              {label}
            </option>
          ))}
        </select>
        <Icon name="ChevronDown" size={17} hidden />
      </div>
      {help ? (
        <p class="field-help" id="module-help">
          {help}
        </p>
      ) : null}
      {selectedQuota != null ? (
        <p class="field-help" id="module-quota">
          <strong>{fixedTexts.quotaCount(selectedQuota.remaining)}</strong> {localeTexts(locale).quotaLeft}
        </p>
      ) : null}

      <label class="field-label" for="prompt">
        {translate(locale, "whatChange")}
      </label>
      <textarea
        id="prompt"
        aria-label={translate(locale, "whatChange")}
        rows={6}
        maxLength={PROMPT_MAX_LENGTH}
        placeholder={translate(locale, "promptPlaceholder")}
        value={promptText}
        disabled={locked}
        onInput={(event) => props.onPromptText(event.currentTarget.value)}
      />

      {menuType != null ? (
        <>
          <label class="field-label" for="menu-photo">
            {localeTexts(locale).menuPhoto}
          </label>
          <input
            // A new area or project gets a fresh field that shows no chosen file; a new outcome a field that a
            // screen reader reads afresh, with the note that describes it.
            key={`${String(project.id)}|${props.selectedPermissionKey}|${photoNote ?? ""}`}
            id="menu-photo"
            {...focusTarget("photo")}
            aria-label={localeTexts(locale).menuPhoto}
            aria-describedby={photoNote !== null ? "menu-photo-note" : undefined}
            aria-invalid={problem !== null ? "true" : undefined}
            type="file"
            accept="image/jpeg,image/png,image/webp"
            disabled={locked}
            // Clears the field when the controller drops the photo; left alone while one is held.
            value={menuPhoto == null ? "" : undefined}
            ref={showHeldPhoto}
            onChange={choosePhoto}
          />
          {photoNote !== null ? (
            <p
              id="menu-photo-note"
              class={problem !== null ? "field-help photo-note is-problem" : "field-help photo-note"}
              role={problem !== null ? "alert" : "status"}
            >
              {photoNote}
            </p>
          ) : null}
        </>
      ) : null}

      <div class="prompt-footer">
        <span>{fixedTexts.promptCount(promptText.length)}</span>
        <button
          // Built anew with each error text, so that a screen reader reads the new description.
          key={errorText ?? ""}
          type="button"
          class="primary-button"
          {...focusTarget("create")}
          // While a request runs the button only says so: a disabled button would lose the focus.
          disabled={!creating && !props.canCreate}
          aria-disabled={creating ? "true" : undefined}
          aria-describedby={errorText !== null ? ERROR_TEXT_ID : undefined}
          onClick={() => {
            if (!creating) props.onCreate();
          }}
        >
          {creating ? (
            <Icon name="LoaderCircle" size={17} class="spin" hidden />
          ) : (
            <Icon name="Send" size={17} hidden />
          )}
          {translate(locale, "createPreview")}
        </button>
      </div>
    </div>
  );
}
