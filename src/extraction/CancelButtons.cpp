#include "extraction/CancelButtons.h"

#include "output/ProgressDialog.h"
#include "resources/resource_output.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace extraction {

QHBoxLayout* MakeCancelButtons(QObject* context, std::function<void()> onCancel,
                               std::function<void()> onCancelAll)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = output::WithId(new QPushButton(QStringLiteral("Cancel")), IDCANCEL_BUTTON);
    cancel->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, context, std::move(onCancel));
    auto* cancelAll = output::WithId(new QPushButton(QStringLiteral("Cancel &All")), IDC_REC_CANCEL_ALL);
    cancelAll->setAutoDefault(false);
    QObject::connect(cancelAll, &QPushButton::clicked, context, std::move(onCancelAll));
    buttons->addWidget(cancel);
    buttons->addWidget(cancelAll);
    return buttons;
}

} // namespace extraction
