#pragma once
// The drawing-link tests' common ground: a running stand-in drawing program, scripted message
// boxes and a clock that makes waiting free.
#include "platform/acad/application.h"
#include "platform/acad/document.h"
#include "platform/acad/entities.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/clock.h"

#include <QString>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

struct StandInDrawing : ::testing::Test {
    StandInDrawing() { win::SetClock(&clock); }
    ~StandInDrawing() override { win::SetClock(nullptr); }

    acad::Document &Doc() const { return *running->ActiveDocument(); }
    acad::Block &Model() const { return Doc().ModelSpace(); }
    acad::Layer &Layer(const QString &name) const { return *Doc().LayerTable().Add(name); }

    vcl::ScopedDialogs dialogs;
    win::ManualClock clock;
    acad::RunningApplication running;
};
