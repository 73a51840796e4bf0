#pragma once
// What a screen reader is told about a drop-down: its name is its label
// (the label whose buddy it is) or its accessibleName, its value the text
// it shows (the name too when it has neither). Qt 6.4 on Linux names a combo box after its current text, so a
// reader would announce "人民币" where the field is "货种". install() puts
// this interface in place of Qt's for every combo box of the program.
//
// Thread-safety: GUI thread only.

#include <QAccessibleWidget>

class QComboBox;

class AccessibleComboBox : public QAccessibleWidget {
public:
    explicit AccessibleComboBox(QWidget *widget);

    // Once the QApplication exists (later factories are asked first);
    // combo boxes asked about before keep Qt's interface.
    static void install();

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    QComboBox *comboBox() const;
};
