#include "help/HelpContents.h"

#include <QRegularExpression>

namespace {

QString attribute(const QString &attributes, const QString &name)
{
    static const QRegularExpression attrRe(
        QStringLiteral("([A-Za-z_:-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"));
    auto it = attrRe.globalMatch(attributes);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QString value = m.captured(2) + m.captured(3) + m.captured(4);
        value.replace(QLatin1String("&quot;"), QLatin1String("\""));
        value.replace(QLatin1String("&lt;"), QLatin1String("<"));
        value.replace(QLatin1String("&gt;"), QLatin1String(">"));
        value.replace(QLatin1String("&#39;"), QLatin1String("'"));
        value.replace(QLatin1String("&amp;"), QLatin1String("&"));
        return value;
    }
    return QString();
}

} // namespace

QList<THelpTopic> ParseHelpContents(const QString &sitemap)
{
    QList<THelpTopic> root;
    // The lists being filled, outermost first. A list only grows while it is the innermost
    // one, so the addresses of the outer ones stay valid.
    QList<QList<THelpTopic> *> stack;
    THelpTopic entry;
    bool inEntry = false;

    static const QRegularExpression tagRe(QStringLiteral("<(/?)([A-Za-z]+)([^>]*)>"));
    auto it = tagRe.globalMatch(sitemap);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString tag = m.captured(2).toLower();
        const QString attrs = m.captured(3);
        if (tag == QLatin1String("ul")) {
            if (closing) {
                if (!stack.isEmpty())
                    stack.removeLast();
            } else if (stack.isEmpty()) {
                stack.append(&root);
            } else if (stack.last()->isEmpty()) {
                stack.append(stack.last());
            } else {
                stack.append(&stack.last()->last().Children);
            }
        } else if (tag == QLatin1String("object")) {
            if (!closing) {
                inEntry = attribute(attrs, QStringLiteral("type")).compare(
                              QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
                entry = THelpTopic();
            } else if (inEntry) {
                inEntry = false;
                if (!entry.Name.isEmpty() || !entry.Local.isEmpty())
                    (stack.isEmpty() ? root : *stack.last()).append(entry);
            }
        } else if (tag == QLatin1String("param") && inEntry) {
            const QString name = attribute(attrs, QStringLiteral("name"));
            if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
                entry.Name = attribute(attrs, QStringLiteral("value"));
            else if (name.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0)
                entry.Local = attribute(attrs, QStringLiteral("value"));
        }
    }
    return root;
}
