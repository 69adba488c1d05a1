#pragma once
// Takes every message box while it lives: records text, caption and style,
// and answers from its script (RecordingMessageBox).
#include "platform/MessageBox.h"

class RecordedBoxes : public platform::RecordingMessageBox {
public:
    RecordedBoxes() : m_scope(*this) {}

private:
    platform::ScopedMessageBoxHandler m_scope;
};
