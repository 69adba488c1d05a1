#pragma once
// The tree control's items as indented lines, for exact comparisons.
#include <QStringList>
#include <QTreeWidget>

inline void DumpItem(const QTreeWidgetItem* item, int depth, QStringList& out)
{
    out << QString(depth * 2, ' ') + item->text(0);
    for (int i = 0; i < item->childCount(); ++i)
        DumpItem(item->child(i), depth + 1, out);
}

inline QStringList DumpTree(const QTreeWidget& tree)
{
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        DumpItem(tree.topLevelItem(i), 0, out);
    return out;
}
