#pragma once
// A small ActionScript 3 machine: the bytecode, classes and closures, and
// enough of the display, drawing and event classes for movies whose
// document class builds and moves what they show. Values and objects are
// those of the ActionScript 2 interpreter, so both share one object model.
#include "flash/avm1/interpreter.h"

#include <QPointF>
#include <memory>

namespace orv::flash {

class Player;
class Clip;

class Avm2 {
public:
    explicit Avm2(Player &player);
    ~Avm2();
    Avm2(const Avm2 &) = delete;
    Avm2 &operator=(const Avm2 &) = delete;

    // Reads the movie's bytecode, runs its scripts and makes the main
    // timeline an instance of its document class.
    void start();
    // After a clip has entered a frame: that frame's script, if any.
    void frameEntered(Clip *c, int frame);
    // Once a frame, before the timelines move: enterFrame listeners.
    void enterFrame();
    // Mouse events (mouseDown, mouseUp, click, mouseMove) at a stage point
    // in twips: to the object under it and its parents, or to the stage.
    void pointerEvent(const QString &type, QPointF twips);
    // keyDown and keyUp, to every listener for them.
    void keyEvent(const QString &type, int keyCode, int charCode);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace orv::flash
