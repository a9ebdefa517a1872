/*
 * Keeps one panel current by closing every page before showing the chosen one. Calls by name
 * resolve through FindPanel and end in Open or ClosePanel. Open leaves a link to the former panel
 * in PanelBefore, which OpenPreviousPanel follows back. Closing also starts a routine that hides
 * the panel once it is marked closed.
 */
#include "game/ui/PanelsManager.h"

#include "game/ui/PanelInstance.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(PanelsManager)

void PanelsManager::Describe(platform::TypeInfo<PanelsManager>& t) {
  t.Field("Pages", &PanelsManager::Pages);
  t.Field("currentPanel", &PanelsManager::currentPanel);
  t.Method("OpenPanelByName", &PanelsManager::OpenPanelByName);
  t.Method("OpenPanelByNameNoPreviousSave", &PanelsManager::OpenPanelByNameNoPreviousSave);
  t.Method("ClosePanelByName", &PanelsManager::ClosePanelByName);
  t.Method("TogglePanelByName", &PanelsManager::TogglePanelByName);
  t.Method("IsPanelOpened", &PanelsManager::IsPanelOpened);
  t.Method("OpenPreviousPanel", &PanelsManager::OpenPreviousPanel);
  t.Method("CloseAllPanels", &PanelsManager::CloseAllPanels);
  t.Method("DisableAllPanels", &PanelsManager::DisableAllPanels);
}

void PanelsManager::OnCreate() { OpenFirstPage(); }

void PanelsManager::OnFirstRun() { AddPanelInstances(); }

void PanelsManager::OpenFirstPage() {
  if (!Pages.empty()) OpenPanel(Pages.front().Get());
}

void PanelsManager::AddPanelInstances() {
  for (auto& page : Pages)
    if (PanelInstance* panel = page.Get(); panel && !panel->Object().Get<PanelInstance>())
      panel->Object().Add<PanelInstance>();
}

// Empty page references are skipped. A miss returns null, which each caller in this class tests
// for.
PanelInstance* PanelsManager::FindPanel(const std::string& name) const {
  for (const auto& page : Pages)
    if (PanelInstance* panel = page.Get(); panel && panel->Object().Name() == name) return panel;
  return nullptr;
}

void PanelsManager::Open(PanelInstance* page, bool rememberPrevious) {
  if (!page) return;
  // Must run before currentPanel is overwritten: opening B while A is current stores A in B.
  if (rememberPrevious) page->PanelBefore = currentPanel;
  currentPanel = page;
  CloseAllPanels();
  // Has to come last, because CloseAllPanels has just marked this page closed along with the rest.
  page->OpenPanel(true);
}

void PanelsManager::OpenPanel(PanelInstance* page) { Open(page, true); }

void PanelsManager::OpenPanelByName(const std::string& name) { Open(FindPanel(name), true); }

void PanelsManager::OpenPanelByNameNoPreviousSave(const std::string& name) { Open(FindPanel(name), false); }

void PanelsManager::ClosePanel(PanelInstance* page) {
  if (!page) return;
  // With no current panel, the next toggle of this page takes the opening branch.
  currentPanel.Reset();
  page->OpenPanel(false);
  StartDelayedDisable(*page);
}

void PanelsManager::ClosePanelByName(const std::string& name) { ClosePanel(FindPanel(name)); }

// Returns true just when the panel was opened; closing it and an unknown name both give false. The
// choice rests on currentPanel, not on what is visible.
bool PanelsManager::TogglePanelByName(const std::string& name) {
  PanelInstance* panel = FindPanel(name);
  if (!panel) return false;
  if (panel != currentPanel.Get()) {
    OpenPanel(panel);
    return true;
  }
  ClosePanel(panel);
  return false;
}

bool PanelsManager::IsPanelOpened(const std::string& name) const {
  const PanelInstance* panel = FindPanel(name);
  // Goes by the object's own active flag rather than isClosed, so a panel counts as open until it
  // is really hidden.
  return panel && panel->Object().ActiveSelf();
}

// Leaves the older panel's own link alone, so steps can be chained: after opening A, B and C in
// turn, the first call returns to B and the second to A. It does nothing when there is no link.
void PanelsManager::OpenPreviousPanel() {
  PanelInstance* current = currentPanel.Get();
  PanelInstance* previous = current ? current->PanelBefore.Get() : nullptr;
  if (!previous) return;
  CloseAllPanels();
  previous->OpenPanel(true);
  currentPanel = previous;
}

void PanelsManager::CloseAllPanels() {
  for (auto& page : Pages) {
    PanelInstance* panel = page.Get();
    if (!panel) continue;
    panel->OpenPanel(false);
    // OpenPanel(false) has already hidden a panel without an animation, so the routine is started
    // just for enabled panels still active in the scene.
    if (panel->Object().ActiveInHierarchy() && panel->Enabled()) StartDelayedDisable(*panel);
  }
}

// Hides the pages at once, without their animations, and leaves isClosed and currentPanel as they
// were.
void PanelsManager::DisableAllPanels() {
  for (auto& page : Pages)
    if (PanelInstance* panel = page.Get()) panel->Object().SetActive(false);
}

void PanelsManager::CloseAllPanelsInTheScene() {
  for (PanelsManager* manager : platform::World::Current().FindAll<PanelsManager>())
    manager->CloseAllPanels();
}

void PanelsManager::StartDelayedDisable(PanelInstance& page) {
  // The routine gets a Ref instead of the bare reference because it can wait across frames, and it
  // tests the Ref again after each wait.
  StartRoutine(DelayedDisable(platform::Ref<PanelInstance>(&page)));
}

platform::Routine PanelsManager::DelayedDisable(platform::Ref<PanelInstance> page) {
  while (page && !page->isClosed) co_await platform::EndOfFrame();
  // Opened again before the close finished: it stays.
  if (page && page->isClosed) page->Object().SetActive(false);
}

}  // namespace quellan
