#pragma once
// PanelsManager: opens and closes its named panels (Pages; a panel's name is its object's name,
// the first match in Pages order) with a one-step history per panel. Names that match no panel
// are ignored. A plain manager opens its first page when created and gives every page a
// PanelInstance when it first runs; specialised managers replace those steps.
#include <string>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class PanelInstance;

class PanelsManager : public platform::Component {
  QUELLAN_COMPONENT(PanelsManager, platform::Component)
  static void Describe(platform::TypeInfo<PanelsManager>& t);

  std::vector<platform::Ref<PanelInstance>> Pages;
  platform::Ref<PanelInstance> currentPanel;

  void OnCreate() override;
  void OnFirstRun() override;

  void OpenPanel(PanelInstance* page);
  void OpenPanelByName(const std::string& name);
  void OpenPanelByNameNoPreviousSave(const std::string& name);
  void ClosePanel(PanelInstance* page);
  void ClosePanelByName(const std::string& name);
  bool TogglePanelByName(const std::string& name);
  bool IsPanelOpened(const std::string& name) const;
  void OpenPreviousPanel();
  void CloseAllPanels();
  void DisableAllPanels();
  static void CloseAllPanelsInTheScene();

  PanelInstance* FindPanel(const std::string& name) const;

 protected:
  void OpenFirstPage();
  void AddPanelInstances();

 private:
  void Open(PanelInstance* page, bool rememberPrevious);
  void StartDelayedDisable(PanelInstance& page);
  platform::Routine DelayedDisable(platform::Ref<PanelInstance> page);
};

}  // namespace quellan
