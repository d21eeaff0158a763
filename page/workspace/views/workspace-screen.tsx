import type { SignInResult } from "../../service/client";
import type { Locale } from "../../locale";
import { translate, type CatalogueKey } from "../catalogue";
import type { WorkspaceController, WorkspaceSnapshot } from "../controller";
import { AccessBanner } from "./access-banner";
import { BoundaryRail } from "./boundary-rail";
import { BrandMark } from "./brand-mark";
import { DraftPanel } from "./draft-panel";
import { EmailIntegrationPanel } from "./email-integration-panel";
import { EmptyState } from "./empty-state";
import { ERROR_TEXT_ID, ErrorBanner } from "./error-banner";
import { Icon } from "./icon";
import { LanguageSwitcher } from "./language-switcher";
import { LoadingGrid } from "./loading-grid";
import { ProjectNav } from "./project-nav";
import { PromptPanel } from "./prompt-panel";
import { focusTarget } from "./focus-targets";

export interface WorkspaceScreenProps {
  state: WorkspaceSnapshot;
  controller: WorkspaceController;
}

function present(text: string | null | undefined): text is string {
  return typeof text === "string" && text.trim() !== "";
}

/** The user's name, else the e-mail address, else the generic client text. */
export function accountName(session: SignInResult | null, locale: Locale): string {
  const user = session?.user;
  if (present(user?.name)) return user.name;
  if (present(user?.email)) return user.email;
  return translate(locale, "client");
}

export function WorkspaceScreen({ state, controller }: WorkspaceScreenProps) {
  const { locale, projects, selectedProject, projectsState } = state;
  const t = (key: CatalogueKey) => translate(locale, key);
  const openBilling = () => void controller.openWebDashboard(locale, "/dashboard/billing");
  const mailerLite = selectedProject?.integrations?.mailerlite;

  return (
    <div class="app-shell">
      <aside class="sidebar" aria-label={t("projectNavigation")}>
        <BrandMark />
        <div class="account-block">
          <span class="micro-label">{t("signedIn")}</span>
          <strong>{accountName(state.session, locale)}</strong>
        </div>
        <ProjectNav
          projects={projects}
          selectedProjectId={state.selectedProjectId}
          locale={locale}
          onSelect={controller.selectProject}
        />
        <div class="sidebar-footer">
          <button type="button" class="quiet-button" onClick={() => controller.signOut()}>
            <Icon name="LogOut" size={17} hidden />
            {t("signOut")}
          </button>
        </div>
      </aside>

      <main
        // Built anew for each project, so that a screen reader reads the region's new name.
        key={String(selectedProject?.id ?? "")}
        class="workspace"
        tabIndex={-1}
        {...focusTarget("workspace")}
        aria-labelledby="workspace-title"
      >
        <header class="workspace-header">
          <div>
            <span class="micro-label">{t("websiteControl")}</span>
            <h1 id="workspace-title">{selectedProject ? selectedProject.name : t("yourProjects")}</h1>
          </div>
          <div class="header-actions">
            <button
              type="button"
              class="secondary-button web-dashboard-button"
              onClick={() => void controller.openWebDashboard(locale, "/dashboard/client-control")}
            >
              <Icon name="ExternalLink" size={15} />
              {t("websiteEditor")}
            </button>
            <LanguageSwitcher locale={locale} onChange={controller.setLocale} />
            <button
              type="button"
              class="icon-button"
              aria-label={t("refreshProjects")}
              {...focusTarget("refresh")}
              onClick={() => void controller.loadProjects()}
            >
              <Icon name="RefreshCw" size={17} hidden />
            </button>
          </div>
        </header>

        {state.errorText ? <ErrorBanner message={state.errorText} /> : null}
        {projectsState === "loading" ? <LoadingGrid locale={locale} /> : null}
        {projectsState === "error" ? (
          <EmptyState
            title={t("projectsLoadFailed")}
            detail={t("connectionRetry")}
            action={t("retry")}
            onAction={() => void controller.loadProjects()}
            actionDescribedBy={state.errorText ? ERROR_TEXT_ID : undefined}
            actionKey={state.errorText ?? ""}
          />
        ) : null}
        {projectsState === "ready" && projects.length === 0 ? (
          <EmptyState title={t("noProjects")} detail={t("noProjectsDetail")} />
        ) : null}
        {selectedProject ? (
          <div class="control-layout">
            <section class="control-main" aria-label={t("createReview")}>
              <AccessBanner project={selectedProject} locale={locale} onActivate={openBilling} />
              {mailerLite?.available === true ? (
                <EmailIntegrationPanel
                  project={selectedProject}
                  apiKey={state.apiKey}
                  busy={state.connecting}
                  message={state.integrationMessage}
                  locale={locale}
                  onApiKey={controller.setApiKey}
                  onConnect={() => void controller.connectEmail()}
                  onActivate={openBilling}
                />
              ) : null}
              <PromptPanel
                locale={locale}
                project={selectedProject}
                selectedPermissionKey={state.selectedPermissionKey}
                selectedPermission={state.selectedPermission}
                menuType={state.menuType}
                selectedQuota={state.selectedQuota}
                promptText={state.promptText}
                menuPhoto={state.menuPhoto}
                menuPhotoProblem={state.menuPhotoProblem}
                creating={state.creating}
                errorText={state.errorText}
                canCreate={state.canCreatePreview}
                onPermissionKey={controller.setSelectedPermissionKey}
                onPromptText={controller.setPromptText}
                onMenuPhoto={controller.offerMenuPhoto}
                onCreate={() => void controller.requestPreview()}
              />
              {state.draft ? (
                <DraftPanel
                  draft={state.draft}
                  slow={state.previewSlow}
                  project={selectedProject}
                  canPublish={state.canPublish}
                  reviewed={state.reviewed}
                  onReviewed={controller.setReviewed}
                  publishing={state.publishing}
                  errorText={state.errorText}
                  onPublish={() => void controller.publish()}
                  locale={locale}
                />
              ) : null}
            </section>
            <BoundaryRail project={selectedProject} locale={locale} />
          </div>
        ) : null}
      </main>
    </div>
  );
}
