// The property sheet reached from the designer: a double click on an object
// and Edit > Property open it, and OK leaves one "Modify property" step.
#include "app/action_dialogs.h"
#include "dialogs/generalpage.h"
#include "dialogs/objectsheet.h"
#include "res/menus.h"
#include "test_tools_support.h"

#include <QPlainTextEdit>

using namespace toolstest;

// One runner serves both openings, because the captured flag ok picks the button. The double click
// types the comment and confirms it, while the menu command repeats the same edit and cancels it.
TEST(SheetGui, DoubleClickAndEditPropertyOpenTheSheet)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    ASSERT_NE(GetActionDialogs(), nullptr);
    CDrawObj* rect = d.Object(0);
    const CRect r = rect->GetNormalizedPosition();
    // The centre of the normalized rectangle, mapped to view coordinates, hits the object. A
    // single click there first shows that the point selects exactly one object.
    const QPoint inside = d.At(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    d.Click(inside);
    ASSERT_EQ(d.view->m_selection.size(), 1u);

    int opened = 0;
    bool ok = true;
    QString caption;
    ModalDialogRunner old = SetModalDialogRunner([&](QDialog& dlg) {
        auto* sheet = qobject_cast<CObjectSheet*>(&dlg);
        // Another dialog is rejected without being counted, so opened tells how often the property
        // sheet itself came up.
        if (!sheet)
            return int(QDialog::Rejected);
        ++opened;
        caption = sheet->windowTitle();
        sheet->show();
        sheet->SetCurrentPage(sheet->Tabs()->indexOf(sheet->GeneralPage()));
        qobject_cast<QPlainTextEdit*>(sheet->GeneralPage()->Control(1800))->setPlainText("from the view");
        QTest::mouseClick(sheet->Control(ok ? DialogIds::OK : DialogIds::Cancel), Qt::LeftButton);
        return sheet->result();
    });
    QTest::mouseDClick(d.Port(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(caption, "Rectangle Property");
    EXPECT_EQ(rect->m_strComment, "from the view");
    EXPECT_EQ(d.CurrentStep(), "Modify property");
    // The count is taken after the confirmed change, so an equal count after Cancel shows that the
    // second edit left no step.
    const int steps = d.History().GetCount();

    ok = false;  // Edit > Property, then Cancel: no step
    ASSERT_TRUE(d.Enabled(ID_EDIT_PROPERTY));
    d.Command(ID_EDIT_PROPERTY);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(d.History().GetCount(), steps);
    SetModalDialogRunner(old);
}
