#pragma once
// One entry of an automation program list: the program's name, which opens its editor, and
// its enable switch.
#include <QString>
#include <functional>

#include "ZelmoWidget/kit/panels.h"
#include "app_export.h"

namespace zelmo {

class StdSwitch;

class ZELMO_KIT_EXPORT ProgramTile : public Frame {
  Q_OBJECT
 public:
  ProgramTile(const QString& name, bool on, std::function<void()> onTap, std::function<void(bool)> onSwitch,
              QWidget* parent = nullptr);
  StdSwitch* enableSwitch() const { return m_switch; }

 private:
  StdSwitch* m_switch;
};

}  // namespace zelmo
