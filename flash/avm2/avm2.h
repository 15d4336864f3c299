#pragma once
// The ActionScript 3 machine as the player drives it: the movie's scripts
// and document class, frames, and input.
#include <QPointF>
#include <QString>
#include <memory>

namespace orv::flash {

class Player;
class Clip;
class DisplayObject;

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
    // Once a frame, after the timelines moved: frameConstructed, the frame
    // scripts of the frames entered, exitFrame.
    void frameDone();
    // Mouse events (mouseDown, mouseUp, click, mouseMove) at a stage point
    // in twips: to the object under it and its parents, or to the stage.
    void pointerEvent(const QString &type, QPointF twips);
    // keyDown and keyUp, to every listener for them.
    void keyEvent(const QString &type, int keyCode, int charCode);
    // A clip placed by a timeline has its first frame: it becomes an
    // instance of the class linked to its symbol.
    void clipInitialised(Clip *c);
    // A named object other than a clip placed by a timeline.
    void placed(DisplayObject *d);
    // While held, what timelines place waits to be built; built() then
    // builds (and announces) what a clip's frame placed.
    void holdBuilding(bool hold);
    void built(Clip *c);
    // A display object taken off by its timeline: kept by its script
    // object when it has one (true, and o is taken).
    bool keepRemoved(std::unique_ptr<DisplayObject> &o);
    // The script object of a display object being destroyed lets go of it.
    static void displayDestroyed(DisplayObject *d);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace orv::flash
