/*
 * Checks the terminal's system area when the page is first shown and reports the outcome in the
 * subtitle.
 */
#include "wizard/fValidationSystem.h"

#include "actions/uDeviceAction.h"
#include "core/uTr.h"
#include "core/uValidators.h"
#include "qz_vostrel.h"

TValidationSystemPage::TValidationSystemPage(TFmValidation* wizard)
    : TValidationPage(wizard, Tr("Системный раздел"), SubtitleBlue(), true) {}

void TValidationSystemPage::uiSystemPageEnterPage() {
    DeviceAction device(this);
    // Judged here rather than by Connected(), because ERR_UNSUPPORTED_DEVICE has to go on to the
    // firmware gate.
    const int code = device.ConnectCode();
    // A terminal refused only for its version window is still mapped here.
    if (code != 0 && code != ERR_UNSUPPORTED_DEVICE) {
        // The page starts blue with Next enabled, so a failure has to change both.
        SetSubtitleColor(SubtitleRed());
        SetSubtitle(FormatCode(SConnectError, code));
        EnableNext(false);
        return;
    }
    QString message;
    if (!FirmwareVersionGate(qz_vostrel_get_version_sw(device.Handle()), &message)) {
        SetSubtitleColor(SubtitleRed());
        SetSubtitle(message);
        EnableNext(false);
        return;
    }
    // A failed check changes only the message and its colour; Next keeps its state.
    const int result = qz_vostrel_check_mdr(device.Handle());
    if (result != 0) {
        SetSubtitleColor(SubtitleRed());
        SetSubtitle(FormatCode("Ошибка при проверке системной области %d", result));
    } else {
        SetSubtitle(Tr("Системная область проверена. Ошибок нет"));
    }
}
