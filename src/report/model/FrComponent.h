#pragma once

#include "report/model/FrStyle.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVector>
#include <memory>

namespace fr {

// What the engine makes of a component's class name. Unknown classes are kept and skipped.
enum class FrKind { Other, ReportPage, DataPage, DialogPage, Band, Memo, Line, Shape, Picture, Subreport, Rich, BarCode, OtherView, CheckBox };

enum class FrBandType {
    None, ReportTitle, ReportSummary, PageHeader, PageFooter, ColumnHeader, ColumnFooter,
    Data, Header, Footer, GroupHeader, GroupFooter, Child, Overlay
};

// One element of a template: its class name, every attribute in file order and its children.
// Attributes the engine does not understand and whole unknown elements are kept, so that saving
// changes only what was edited.
class FrComponent
{
public:
    using Attribute = QPair<QString, QString>;

    explicit FrComponent(const QString &className = QString());
    ~FrComponent();
    FrComponent(const FrComponent &) = delete;
    FrComponent &operator=(const FrComponent &) = delete;

    // Deep copy without a parent.
    std::unique_ptr<FrComponent> clone() const;
    // Same class, attributes and children, recursively.
    bool sameAs(const FrComponent &other) const;

    QString className() const { return m_className; }
    void setClassName(const QString &name);
    FrKind kind() const { return m_kind; }
    FrBandType bandType() const { return m_bandType; }
    int dataLevel() const { return m_dataLevel; } // 1 master .. 6 for data bands
    bool isBand() const { return m_kind == FrKind::Band; }
    bool isPage() const { return m_kind == FrKind::ReportPage; }
    // A printable object: text, line, shape, picture and the rest of the views.
    bool isView() const;
    // Why the engine prints nothing for this object or page (a cross-tab, a chart, a dot-matrix
    // page …), naming it; empty when it is printed.
    QString unsupportedMessage() const;

    // Attributes
    const QVector<Attribute> &attributes() const { return m_attrs; }
    bool hasAttr(const QString &name) const { return indexOfAttr(name) >= 0; }
    QString attr(const QString &name, const QString &def = QString()) const;
    // Replaces the value in place, or appends a new attribute.
    void setAttr(const QString &name, const QString &value);
    // Replaces all attributes; the names must differ.
    void setAttributes(QVector<Attribute> attrs) { m_attrs = std::move(attrs); }
    void removeAttr(const QString &name);
    double number(const QString &name, double def = 0) const;
    void setNumber(const QString &name, double value);
    int integer(const QString &name, int def = 0) const;
    bool flag(const QString &name, bool def) const;
    void setFlag(const QString &name, bool value);

    // Tree
    FrComponent *parent() const { return m_parent; }
    const QList<FrComponent *> &children() const { return m_children; }
    int childCount() const { return m_children.size(); }
    FrComponent *child(int i) const { return m_children.at(i); }
    int indexOf(const FrComponent *c) const { return m_children.indexOf(const_cast<FrComponent *>(c)); }
    FrComponent *appendChild(std::unique_ptr<FrComponent> c);
    FrComponent *insertChild(int index, std::unique_ptr<FrComponent> c);
    std::unique_ptr<FrComponent> takeChild(int index);
    // First child element with this class name (collections such as "Variables").
    FrComponent *childByClass(const QString &className) const;
    // Depth-first search by Name among this component's descendants.
    FrComponent *find(const QString &name) const;
    // The band or page this object sits on, the page of a band.
    FrComponent *band() const;
    FrComponent *page() const;

    // Typed accessors for what the engine uses
    QString name() const { return attr(QStringLiteral("Name")); }
    void setName(const QString &name) { setAttr(QStringLiteral("Name"), name); }
    double left() const { return number(QStringLiteral("Left")); }
    double top() const { return number(QStringLiteral("Top")); }
    double width() const { return number(QStringLiteral("Width")); }
    double height() const { return number(QStringLiteral("Height")); }
    void setLeft(double v) { setNumber(QStringLiteral("Left"), v); }
    void setTop(double v) { setNumber(QStringLiteral("Top"), v); }
    void setWidth(double v) { setNumber(QStringLiteral("Width"), v); }
    void setHeight(double v) { setNumber(QStringLiteral("Height"), v); }
    bool visible() const { return flag(QStringLiteral("Visible"), true); }
    void setVisible(bool v) { setFlag(QStringLiteral("Visible"), v); }
    // Memo text: "Text", or "Memo.Text" of the oldest files.
    QString text() const;
    void setText(const QString &text);
    bool wordWrap() const { return flag(QStringLiteral("WordWrap"), true); }
    void setWordWrap(bool v) { setFlag(QStringLiteral("WordWrap"), v); }

    // Own font, or the parent's with ParentFont; pages and bands start from Arial 10.
    FrFont font() const;
    // Writes every font attribute and ParentFont=False.
    void setFont(const FrFont &font);
    double fontSize() const;  // points
    void setFontSize(double points);
    QString fontName() const { return font().name; }
    void setFontName(const QString &name);
    FrFrame frame() const;
    FrFill fill() const;

    // Page geometry in millimetres (report pages)
    double paperWidth() const { return number(QStringLiteral("PaperWidth"), 210); }
    double paperHeight() const { return number(QStringLiteral("PaperHeight"), 297); }
    double leftMargin() const { return number(QStringLiteral("LeftMargin"), 10); }
    double rightMargin() const { return number(QStringLiteral("RightMargin"), 10); }
    double topMargin() const { return number(QStringLiteral("TopMargin"), 10); }
    double bottomMargin() const { return number(QStringLiteral("BottomMargin"), 10); }
    void setLeftMargin(double mm) { setNumber(QStringLiteral("LeftMargin"), mm); }
    void setRightMargin(double mm) { setNumber(QStringLiteral("RightMargin"), mm); }
    void setTopMargin(double mm) { setNumber(QStringLiteral("TopMargin"), mm); }
    void setBottomMargin(double mm) { setNumber(QStringLiteral("BottomMargin"), mm); }
    bool landscape() const { return attr(QStringLiteral("Orientation")) == QLatin1String("poLandscape"); }

    // What one preparation keeps of this component while it works on its own copy of the
    // template: found without a look-up. Neither cloned nor saved.
    std::shared_ptr<const void> &runData() const { return m_runData; }

private:
    int indexOfAttr(const QString &name) const;
    void classify();

    QString m_className;
    FrKind m_kind = FrKind::Other;
    FrBandType m_bandType = FrBandType::None;
    int m_dataLevel = 0;
    QVector<Attribute> m_attrs;
    FrComponent *m_parent = nullptr;
    QList<FrComponent *> m_children;
    mutable std::shared_ptr<const void> m_runData;
};

} // namespace fr
