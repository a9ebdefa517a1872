#pragma once
// The menu's message box as the session manager uses it: the password box of a private match and
// a message with two actions. The menus implement it; the session manager looks for the first one
// in the scene each time it needs one, and does without when there is none.
#include <functional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class MenuMessageBox : public platform::Component {
  QUELLAN_COMPONENT(MenuMessageBox, platform::Component)
  static void Describe(platform::TypeInfo<MenuMessageBox>& t) {}

  using PasswordAction = std::function<void(const std::string& password)>;
  using Action = std::function<void()>;

  // `ok` receives the text typed into the box; both actions hide the box themselves.
  virtual void OpenPasswordBox(PasswordAction ok, Action cancel) = 0;
  virtual void HidePasswordBox() = 0;
  virtual void ShowMessage(const std::string& text, Action first, Action second) = 0;
};

}  // namespace quellan
