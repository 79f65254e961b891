#include "report/engine/FrBandFit.h"

#include <algorithm>
#include <numeric>

namespace fr {

FrFitResult frFitBand(const QVector<FrFitObject> &objects, double designHeight, bool stretched)
{
    FrFitResult result;
    result.height = designHeight;
    result.rects.reserve(objects.size());
    for (const FrFitObject &o : objects)
        result.rects.append(o.rect);
    // Most bands print as designed: nothing grows, nothing reaches down.
    if (!stretched && std::none_of(objects.begin(), objects.end(), [](const FrFitObject &o) { return o.growth != 0 || o.maxHeight; }))
        return result;

    // Top-down, so each object knows the final shift of every object above it.
    QVector<int> order(objects.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return objects[a].rect.top() < objects[b].rect.top(); });
    QVector<double> shift(objects.size(), 0);
    // Only objects that grew or moved down can move the ones below: a band of many fixed
    // objects is fitted in linear time.
    QVector<int> movers;
    for (int i = 0; i < order.size(); ++i) {
        const FrFitObject &o = objects[order[i]];
        double s = 0;
        for (int j : std::as_const(movers)) {
            const FrFitObject &above = objects[order[j]];
            if (above.rect.bottom() <= o.rect.top() + 0.01)
                s = std::max(s, shift[j] + above.growth);
        }
        shift[i] = s;
        if (s + o.growth > 0)
            movers.append(i);
        QRectF &r = result.rects[order[i]];
        r.translate(0, s);
        if (o.growth != 0)
            r.setHeight(std::max(0.0, r.height() + o.growth));
    }
    if (stretched && !objects.isEmpty()) {
        double bottom = 0;
        for (const QRectF &r : result.rects)
            bottom = std::max(bottom, std::max(r.top(), r.bottom()));
        result.height = bottom;
    }
    for (int i = 0; i < objects.size(); ++i)
        if (objects[i].maxHeight)
            result.rects[i].setBottom(std::max(result.rects[i].bottom(), result.height));
    return result;
}

} // namespace fr
