#include "parameters/LayoutModel.h"

#include "common/LumoError.h"
#include "report/engine/FrReport.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace LayoutModel {

namespace {

const int NumericColumns[] = {ColX, ColY, ColWidth, ColHeight, ColSize};

bool isMmColumn(int column) { return column >= ColX && column <= ColHeight; }

QLocale plainLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Millimetre cells hold plain decimals: "12,3,4", "1e5" or a page of digits are no positions.
const QRegularExpression &mmForm()
{
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d{1,6}([.,]\\d{0,6})?|[.,]\\d{1,6})$"));
    return form;
}

QString withLocaleSeparator(QString text)
{
    const QChar sep = QLocale().decimalPoint().at(0);
    text.replace(QLatin1Char('.'), sep);
    text.replace(QLatin1Char(','), sep);
    return text;
}

double readOrFail(const TLayoutRow &row, int column)
{
    if (column == ColSize) {
        int v = 0;
        if (ReadWhole(row[column], &v))
            return v;
    } else {
        double v = 0;
        if (ReadMm(row[column], &v))
            return v;
    }
    throw ELumoError(QStringLiteral("\"%1\" в строке \"%2\" не является числом").arg(row[column], row[ColText]));
}

// A shown value that the user left alone keeps the object's exact position, so applying does
// not round every other inscription to a tenth of a millimetre.
void setPosition(fr::FrComponent *object, double current, double mm, void (fr::FrComponent::*setter)(double))
{
    if (FormatMm(current / UnitsPerMm) == FormatMm(mm))
        return;
    (object->*setter)(mm * UnitsPerMm);
}

} // namespace

QString StripControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 32)
            out.append(c);
    return out;
}

QString FormatMm(double mm)
{
    QString s = plainLocale().toString(mm, 'f', 1);
    if (s.startsWith(QLatin1Char('-')) && plainLocale().toDouble(s) == 0)
        s.remove(0, 1);
    return s;
}

bool ReadMm(const QString &text, double *value)
{
    const QString t = text.trimmed();
    if (!mmForm().match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        return false;
    if (value)
        *value = v;
    return true;
}

bool ReadWhole(const QString &text, int *value)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?\\d{1,4}$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return false;
    if (value)
        *value = t.toInt();
    return true;
}

bool AcceptCell(int column, const QString &text, QString *stored)
{
    QString keep = text;
    bool ok = true;
    // A lone sign is a number being typed.
    const bool sign = text == QLatin1String("-") || text == QLatin1String("+");
    if (!text.isEmpty() && !sign) {
        if (isMmColumn(column)) {
            ok = ReadMm(text, nullptr);
            keep = withLocaleSeparator(text);
        } else if (column == ColSize) {
            ok = ReadWhole(text, nullptr);
        }
    }
    if (ok && stored)
        *stored = keep;
    return ok;
}

QList<fr::FrComponent *> Inscriptions(const fr::FrReport &report)
{
    QList<fr::FrComponent *> out;
    for (fr::FrComponent *c : report.objects())
        if (c->kind() == fr::FrKind::Memo && !(c->parent() && c->parent()->isBand()))
            out << c;
    return out;
}

QString InscriptionName(const QString &text)
{
    static const QRegularExpression field(QStringLiteral("<([^<>]+)>"));
    static const QRegularExpression simple(QStringLiteral("\\[\\s*([\\w.]+)\\s*\\]"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // "Student.Дата_выдачи" names the field after its data set.
    auto readable = [](QString name) {
        return name.section(QLatin1Char('.'), -1).replace(QLatin1Char('_'), QLatin1Char(' ')).simplified();
    };
    QStringList names;
    if (const QRegularExpressionMatch m = field.match(text); m.hasMatch()) {
        names << readable(m.captured(1));
    } else {
        for (auto it = simple.globalMatch(text); it.hasNext();)
            names << readable(it.next().captured(1));
    }
    names.removeAll(QString());
    if (names.isEmpty())
        return text;
    const QString name = names.join(QLatin1Char(' '));
    return name.left(1).toUpper() + name.mid(1);
}

TLayoutRows BuildRows(const fr::FrReport &report)
{
    TLayoutRows rows;
    for (const fr::FrComponent *c : Inscriptions(report)) {
        TLayoutRow row;
        row[ColText] = StripControls(c->text());
        row[ColX] = FormatMm(c->left() / UnitsPerMm);
        row[ColY] = FormatMm(c->top() / UnitsPerMm);
        row[ColWidth] = FormatMm(c->width() / UnitsPerMm);
        row[ColHeight] = FormatMm(c->height() / UnitsPerMm);
        row[ColFont] = c->fontName();
        row[ColSize] = QString::number(qRound(c->fontSize()));
        row[ColWrap] = c->wordWrap() ? QStringLiteral("Да") : QStringLiteral("Нет");
        rows << row;
    }
    if (rows.isEmpty())
        rows << TLayoutRow();
    return rows;
}

TMargins PageMargins(const fr::FrReport &report)
{
    TMargins m;
    if (const fr::FrComponent *page = report.firstPage()) {
        m.left = page->leftMargin();
        m.right = page->rightMargin();
        m.top = page->topMargin();
        m.bottom = page->bottomMargin();
    }
    return m;
}

void ApplyLayout(fr::FrReport &report, TLayoutRows &rows, const TMargins &margins)
{
    fr::FrComponent *page = report.firstPage();
    if (!page)
        throw ELumoError(QStringLiteral("В макете нет ни одной страницы: изменения некуда записать"));
    const TMargins old = PageMargins(report);
    if (FormatMm(old.left) != FormatMm(margins.left)) page->setLeftMargin(margins.left);
    if (FormatMm(old.right) != FormatMm(margins.right)) page->setRightMargin(margins.right);
    if (FormatMm(old.top) != FormatMm(margins.top)) page->setTopMargin(margins.top);
    if (FormatMm(old.bottom) != FormatMm(margins.bottom)) page->setBottomMargin(margins.bottom);

    for (fr::FrComponent *object : Inscriptions(report)) {
        const QString key = StripControls(object->text());
        for (TLayoutRow &row : rows) {
            if (row[ColText] != key)
                continue;
            for (int c : NumericColumns)
                if (row[c].isEmpty())
                    row[c] = QStringLiteral("0");
            setPosition(object, object->left(), readOrFail(row, ColX), &fr::FrComponent::setLeft);
            setPosition(object, object->top(), readOrFail(row, ColY), &fr::FrComponent::setTop);
            setPosition(object, object->width(), readOrFail(row, ColWidth), &fr::FrComponent::setWidth);
            setPosition(object, object->height(), readOrFail(row, ColHeight), &fr::FrComponent::setHeight);
            if (object->fontName() != row[ColFont])
                object->setFontName(row[ColFont]);
            const double size = readOrFail(row, ColSize);
            if (qRound(object->fontSize()) != qRound(size))
                object->setFontSize(size);
            const bool wrap = row[ColWrap] == QStringLiteral("Да");
            if ((row[ColWrap] == QStringLiteral("Да") || row[ColWrap] == QStringLiteral("Нет")) && object->wordWrap() != wrap)
                object->setWordWrap(wrap);
        }
    }
}

void StepColumn(TLayoutRows &rows, const QVector<bool> &marked, int currentRow, int column, bool up)
{
    if (!isMmColumn(column) && column != ColSize)
        return;
    QList<int> targets;
    for (int i = 0; i < rows.size() && i < marked.size(); ++i)
        if (marked.at(i))
            targets << i;
    const bool onCurrent = targets.isEmpty();
    if (onCurrent) {
        if (currentRow < 0 || currentRow >= rows.size())
            return;
        targets << currentRow;
    }
    for (int i : std::as_const(targets)) {
        QString &cell = rows[i][column];
        if (column == ColSize) {
            int v = 0;
            if (ReadWhole(cell, &v))
                cell = QString::number(up ? v + 1 : qMax(0, v - 1));
            continue;
        }
        double v = 0;
        if (!ReadMm(cell, &v))
            continue;
        v += up ? 0.1 : -0.1;
        // Only the current row stops at zero; marked rows may go to the left of the page.
        if (onCurrent && v < 0)
            v = 0;
        cell = FormatMm(v);
    }
}

bool ChangeLineSpacing(TLayoutRows &rows, double printable, double d, QString *error)
{
    static const QString namePrefix = QStringLiteral("[Дисциплина_назв_");
    static const QString markPrefix = QStringLiteral("[Дисциплина_оценка_");
    constexpr int Count = 100;
    double x[Count + 1] = {}, y0[Count + 1] = {}, h[Count + 1] = {}, xm[Count + 1] = {}, y[Count + 1] = {};
    QVector<QPair<int, int>> names, marks;   // (row, N)

    auto fail = [error](const QString &why) {
        if (error)
            *error = QStringLiteral("Межстрочный интервал не изменён: ") + why;
        return false;
    };
    auto number = [](const QString &text, const QString &prefix, int *n) {
        bool ok = false;
        *n = text.mid(prefix.size(), text.size() - prefix.size() - 1).toInt(&ok);
        return ok;
    };
    for (int r = 0; r < rows.size(); ++r) {
        const TLayoutRow &row = rows.at(r);
        const bool isName = row[ColText].startsWith(namePrefix);
        const bool isMark = row[ColText].startsWith(markPrefix);
        if (!isName && !isMark)
            continue;
        int n = 0;
        if (!number(row[ColText], isName ? namePrefix : markPrefix, &n))
            return fail(QStringLiteral("в надписи \"%1\" номер дисциплины не является числом").arg(row[ColText]));
        // The attachment has a hundred lines; other numbers are not part of its list.
        if (n < 1 || n > Count)
            continue;
        const QList<int> needed = isName ? QList<int>{ColX, ColY, ColHeight} : QList<int>{ColX};
        double v[3] = {};
        for (int i = 0; i < needed.size(); ++i)
            if (!ReadMm(row[needed.at(i)], &v[i]))
                return fail(QStringLiteral("в строке \"%1\" значение \"%2\" не является числом").arg(row[ColText], row[needed.at(i)]));
        if (isName) {
            x[n] = v[0];
            y0[n] = v[1];
            h[n] = v[2];
            names << qMakePair(r, n);
        } else {
            xm[n] = v[0];
            marks << qMakePair(r, n);
        }
    }

    double right = 0;
    for (const auto &p : std::as_const(names))
        right = qMax(right, x[p.second]);
    const double step = y0[2] - y0[1] + d;
    // Tenths of a millimetre: a row that ends exactly at the printable height still fits.
    constexpr double eps = 1e-6;
    double top = 100000;
    // The list keeps its first line where it is; from the page's top edge it would jump up by
    // that distance on every template whose list does not start at the top margin.
    for (int n = 1; n <= Count; ++n) {
        y[n] = y0[1] + (n - 1) * step;
        if (y[n] + h[n] > printable + eps)
            y[n] -= printable;
        if (x[n] >= right - eps)
            top = qMin(top, y[n]);
    }
    for (int n = 1; n <= Count; ++n)
        if (x[n] >= right - eps)
            y[n] = y[n] - top + y[1];

    for (const auto &p : std::as_const(names)) {
        rows[p.first][ColY] = FormatMm(y[p.second]);
        rows[p.first][ColX] = FormatMm(x[p.second]);
    }
    for (const auto &p : std::as_const(marks)) {
        rows[p.first][ColY] = FormatMm(y[p.second]);
        rows[p.first][ColX] = FormatMm(xm[p.second]);
    }
    return true;
}

} // namespace LayoutModel
