// The jumper: the step timer's tick, take-off and the choice of the next jump, the arc,
// the wrap past either end of the row, the fade-out, and stopping.
#include "form1.h"

#include "clock.h"
#include "jumperarc.h"
#include "random.h"

#include <cstdlib>

using namespace jumperarc;

void TForm1::SetArrowColours()
{
    BtnRight->SetFontColor(Jumper.DirLeft == 0 ? clGreen : clRed);
    BtnLeft->SetFontColor(Jumper.DirLeft == 0 ? clRed : clGreen);
}

void TForm1::TakeOff(int i)
{
    TakeoffLatch = 1;
    if (!(Mode == 0 && Solved >= 10))
        PlaySound(9 + i);
    Jumper.X = StandingX(i);
    Jumper.Y = StandingY();
    if (Mode == 1)
        StepInterval = RandomRange(18, 22);

    auto randomJump = [this] {
        Jumper.DirLeft = Random(2);
        JumpLen = RandomRange(1, 5);
    };
    if (Mode != 1) {
        if (TargetBarrel >= 0 && AnsCount <= 6)
            Jumper.DirLeft = Random(2);
        JumpLen = 1;
    } else {
        if (Jumps == 0) {
            randomJump();
        } else if (AnsCount == 7) {
            // The round's last character: head for it when it lies within reach ahead.
            bool found = false;
            for (int k = 1; k <= 4 && !found; ++k) {
                const int b = Jumper.DirLeft == 0 ? i + k : i - k;
                if (b >= 0 && b <= 7 && Tile[b].Y > Barrel[b].Y) {
                    JumpLen = k;
                    found = true;
                }
            }
            if (!found)
                randomJump();
        } else {
            randomJump();
        }
        if (PickEnabled == 1 && Tile[i].Y > Barrel[i].Y && Waiting == 0) {
            Jumps += 1;
            UpdateBarCaption(*PBJumpCount);
        }
    }
    Jumper.VX = Jumper.DirLeft == 0 ? Step : -Step;
    // The captions show the direction chosen above, even when an apple turns the jump.
    SetArrowColours();
    JumpFrom = i;
    if (Mode == 1 && ForcedBarrel >= 0 && ForcedBarrel != i) {
        const int32_t f = ForcedBarrel;
        const int32_t d = std::abs(f - i);
        if (d <= 4) {
            Jumper.DirLeft = f > i ? 0 : 1;
            JumpLen = d;
        } else {
            // The other way round the ring: out at one end, in at the other.
            Jumper.DirLeft = f > i ? 1 : 0;
            JumpLen = 8 - d;
        }
        Jumper.VX = Jumper.DirLeft == 0 ? Step : -Step;
    }
    JumpTo = Jumper.DirLeft == 0 ? i + JumpLen : i - JumpLen;
}

int32_t TForm1::ArcApexX(bool& fromStart) const
{
    const int32_t jw = JumperWidth();
    const int32_t bw = BarrelWidth();
    const bool right = Jumper.DirLeft == 0;
    const int32_t halfDist = HalfDist(bw, JumpLen);
    const int32_t from = JumpFrom < 0 ? 0 : JumpFrom > 7 ? 7 : JumpFrom;
    const int32_t centre = Jumper.X + jw / 2;
    const int32_t fromCentre = Barrel[from].X + bw / 2;
    fromStart = !((JumpTo < 0 || JumpTo > 7) && (right ? centre < fromCentre : centre > fromCentre));
    if (fromStart)
        return right ? StandingX(from) + halfDist : StandingX(from) - halfDist;
    const int32_t dest = right ? JumpTo - 8 : JumpTo + 8;
    const int32_t destX = StandingX(dest < 0 ? 0 : dest > 7 ? 7 : dest);
    return right ? destX - halfDist : destX + halfDist;
}

void TForm1::WorkOutJumpUnderWay()
{
    // From the barrel it last passed in its direction of travel, round the ring of eight
    // (moving right, left of the row, that is the last barrel), one barrel on.
    const bool right = Jumper.DirLeft == 0;
    int32_t from = right ? 7 : 0;
    for (int k = 0; k < 8; ++k) {
        const int b = right ? 7 - k : k;
        if (right ? StandingX(b) <= Jumper.X : StandingX(b) >= Jumper.X) {
            from = b;
            break;
        }
    }
    JumpFrom = from;
    JumpLen = 1;
    JumpTo = right ? from + 1 : from - 1;
    TakeoffLatch = 0;
    // A jumper that stands, or runs right over its barrel, stays at the standing height: its
    // next step tick takes off from there.
    if (Jumper.Moving != 1 || Jumper.X == StandingX(from))
        return;
    // In the air: on the arc of that jump, with the latch held while it has not yet risen
    // clear of the barrel it left, so that it neither takes off from that barrel again nor
    // is judged anywhere but on the next.
    bool fromStart;
    const int32_t apexX = ArcApexX(fromStart);
    Jumper.Y = ArcY(Jumper.X, apexX, JumpLen);
    const bool rising = fromStart && (right ? Jumper.X < apexX : Jumper.X > apexX);
    if (rising && !ClearOfBarrel(Jumper.Y, StandingY()))
        TakeoffLatch = 1;
}

void TForm1::PlanFirstJumpOfRound()
{
    // The jump the jumper was on when it stopped cannot simply go on: the title prompt
    // stops it beside a barrel as well as on one, and that jump, turned round by the arrow,
    // would run far below the row. So beside a barrel it stands on that barrel and takes
    // off from it; anywhere else it flies on from where it is, as a loaded jumper does.
    for (int b = 0; b < 8; ++b) {
        if (NearBarrel(Jumper.X - StandingX(b), BarrelWidth(), StandingY())) {
            Jumper.X = StandingX(b);
            return;
        }
    }
    WorkOutJumpUnderWay();
}

bool TForm1::StepTick()
{
    const int32_t jw = JumperWidth();
    const int32_t sy = StandingY();

    // On a barrel with the latch free: take off from it.
    if (TakeoffLatch == 0) {
        for (int i = 0; i < 8; ++i) {
            if (InTakeoffWindow(Jumper.X, Jumper.Y, StandingX(i), sy)) {
                TakeOff(i);
                break;
            }
        }
    }
    // The latch lets go once the jumper has risen clear of the barrel it left.
    if (ClearOfBarrel(Jumper.Y, sy))
        TakeoffLatch = 0;

    // Past an end of the row the jumper comes in at the other. The apex is taken before the
    // wrap: the wrapping step is still drawn on the arc it leaves.
    const bool right = Jumper.DirLeft == 0;
    bool fromStart;
    const int32_t apexX = ArcApexX(fromStart);
    if (fromStart) {
        if (right && Jumper.X >= ClientWidth() - jw / 2)
            Jumper.X = -(jw / 2);
        else if (!right && Jumper.X <= -(jw / 2))
            Jumper.X = ClientWidth() - jw / 2;
    }

    // From ten solved the one-barrel mode fades the jumper out; picking opens 3 s after it
    // has gone.
    if (Mode == 0 && Solved >= 10)
        FadeOut();
    // Seven seconds after the first idiom was judged, the board is set for the second.
    MidRoundReset();
    // The tick of a take-off is also the landing, judged where the jumper stands.
    if (TakeoffLatch == 1 && Jumper.Y == sy && JudgeLanding())
        return true;
    Jumper.X += Jumper.VX;
    Jumper.Y = ArcY(Jumper.X, apexX, JumpLen);
    return false;
}

void TForm1::FadeOut()
{
    if (Jumper.Visible == 1 && TargetBarrel == -1 && RoundOver == 0) {
        JumperAlpha -= 2;
        if (JumperAlpha < 0) {
            JumperAlpha = 0;
            Jumper.Visible = 0;
            FadeEndTime = timeGetTime();
            TryBonus();
        }
    }
    if (timeGetTime() - FadeEndTime >= 3000 && Jumper.Visible == 0 && PickEnabled == 0) {
        PlaySound(6);
        SetCursor(1);
        PickEnabled = 1;
    }
}

void TForm1::StopJumper()
{
    Jumper.Moving = 0;
    Jumper.Visible = 1;
    JumperAlpha = 255;
    if (Jumper.Y != StandingY()) {
        Jumper.X = StandingX(3);
        Jumper.Y = StandingY();
    }
    PickEnabled = 0;
    BtnLeft->SetFontColor(clRed);
    BtnRight->SetFontColor(clRed);
    BtnHint->SetEnabled(false);
    BtnCancel->SetEnabled(false);
    SetCursor(0);
}
