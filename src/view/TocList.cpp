// The table-of-contents list: columns and row icons.
#include <QHeaderView>
#include <QTreeWidget>

#include "resources/Icons.h"
#include "resources/resource.h"
#include "view/KalvoView.h"
#include "view/TocColumns.h"

void CKalvoView::CreateTocColumns()
{
    if (!m_lstTOC)
        return;
    m_lstTOC->setColumnCount(kTocColumnCount);
    // The headers are set a little smaller, so they fit their fixed widths.
    QFont headerFont = m_lstTOC->header()->font();
    headerFont.setPointSizeF(7.0);
    m_lstTOC->header()->setFont(headerFont);
    QTreeWidgetItem* header = m_lstTOC->headerItem();
    for (int c = 0; c < kTocColumnCount; ++c) {
        header->setText(c, QString::fromLatin1(kTocColumns[c].header));
        header->setTextAlignment(c, kTocColumns[c].alignment);
        m_lstTOC->setColumnWidth(c, kTocColumns[c].width);
    }
    m_ImageList = {LoadIconResource(IDI_DATA_TRACK), LoadIconResource(IDI_AUDIO_TRACK),
                   LoadIconResource(IDI_WHOLE_CD)};
    m_lstTOC->setIconSize(QSize(16, 16));
}
