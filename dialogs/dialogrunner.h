// The runner of modal dialogs. Every dialog of the program is run through
// RunModalDialog, so tests replace the runner and answer the dialog instead.
#pragma once

#include <functional>

class QDialog;

// Runs a dialog modally; returns its result (QDialog::Accepted, Rejected or
// the code a dialog ends with through done()).
int RunModalDialog(QDialog& dialog);
using ModalDialogRunner = std::function<int(QDialog&)>;
// Replaces the runner (tests); returns the previous one. Empty: exec().
ModalDialogRunner SetModalDialogRunner(ModalDialogRunner runner);
// Whether a modal dialog can get an answer: a runner is installed, or the
// dialog is shown on a screen someone sees. On the offscreen and minimal
// platforms without a runner nobody could answer, and a caller with an
// unattended way of its own takes that instead.
bool CanAnswerModalDialogs();
