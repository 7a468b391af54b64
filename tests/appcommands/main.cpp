// These tests run inside the program's own application object, on the
// offscreen platform.
#include <gtest/gtest.h>

#include "platform/Application.h"

// Under the leak checker: Qt's widget and GUI libraries are built without
// exception support, so an exception that crosses them on its way from a
// clicked button's slot skips their destructors and leaves a few of their
// bytes behind: what the click allocated, and the button's weak-reference
// block that a skipped guard never released. Only those two are let pass;
// full stacks are needed to tell the first.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:QTest::mouseClick\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n";
}
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0:malloc_context_size=100";
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VostrelUtility2"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
