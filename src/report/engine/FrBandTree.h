#pragma once

#include "report/model/FrComponent.h"

#include <QHash>
#include <QList>
#include <QVector>
#include <memory>
#include <vector>

namespace fr {

struct FrBandGroup {
    FrComponent *header = nullptr;
    FrComponent *footer = nullptr;
};

// A data band with what prints around it and the data bands nested under it.
struct FrDataNode {
    FrComponent *band = nullptr;
    FrComponent *header = nullptr;
    FrComponent *footer = nullptr;
    QVector<FrBandGroup> groups;   // outermost first
    FrDataNode *parent = nullptr;
    std::vector<std::unique_ptr<FrDataNode>> children;
};

// How the bands of one report page connect: bands are ordered by Top (files keep them in any
// order), group headers above a data band group it, a header directly above and a footer below
// belong to it, deeper data levels nest under the band above.
class FrBandTree
{
public:
    explicit FrBandTree(const FrComponent &page);

    FrComponent *title = nullptr;
    FrComponent *summary = nullptr;
    FrComponent *pageHeader = nullptr;
    FrComponent *pageFooter = nullptr;
    FrComponent *columnHeader = nullptr;
    FrComponent *columnFooter = nullptr;
    FrComponent *overlay = nullptr;
    std::vector<std::unique_ptr<FrDataNode>> roots;

    FrComponent *childBand(const QString &name) const;
    // The data node a band belongs to (its own, or the one it heads or foots).
    const FrDataNode *nodeOf(const FrComponent *band) const;
    QList<const FrDataNode *> allNodes() const;

private:
    QHash<QString, FrComponent *> m_children; // child bands by lower-case name, the first of a name
};

} // namespace fr
