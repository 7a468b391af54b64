// Placeholder until the page is built: its title and the page protocol's
// starting state (Next disabled), nothing else.
#include "fValidation.h"

TValidationPage* NewTextPage(TFmValidation* wizard) {
    return new TValidationPage(wizard, QString::fromUtf8("Тексты"), SubtitleRed(), false);
}
