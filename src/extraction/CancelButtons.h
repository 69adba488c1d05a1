#pragma once
// The Cancel / Cancel All row of the record and encoding progress windows:
// Cancel is the default button, Cancel All never takes Enter.
#include <functional>

class QHBoxLayout;
class QObject;

namespace extraction {

QHBoxLayout* MakeCancelButtons(QObject* context, std::function<void()> onCancel,
                               std::function<void()> onCancelAll);

} // namespace extraction
