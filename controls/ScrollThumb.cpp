/*
 * Builds a thumb bitmap from its four pieces: an empty bitmap when a piece is missing or the
 * canvas fails, otherwise the filling stretched between the caps, the caps copied over it and the
 * grip centred.
 */
#include "controls/ScrollThumb.h"

#include "resources/SkinImage.h"
#include "window/Canvas.h"
#include "window/SkinDrawing.h"

namespace
{
int HeightOf(const CSkinImage* image) { return SkinDrawing::UnitHeight(image); }
} // namespace

int ThumbPieces::MinimumHeight() const { return HeightOf(top) + HeightOf(bottom) + HeightOf(filling); }

CBitmap AssembleThumb(const ThumbPieces& pieces, int width, int height)
{
    if (!pieces.Complete())
        return CBitmap();
    CCanvas canvas(nullptr, width, height, SkinDrawing::ImageScale());
    if (!canvas)
        return CBitmap();
    const int topHeight = HeightOf(pieces.top);
    const int bottomHeight = HeightOf(pieces.bottom);
    // With top 5, bottom 5 and height 60 the filling is 50 from y = 5, and a grip 8 high sits at y
    // = 26.
    const int fillingHeight = height - topHeight - bottomHeight;
    if (fillingHeight > 0)
        SkinDrawing::Stretch(canvas.Dc(), pieces.filling, 0, topHeight, width, fillingHeight);
    SkinDrawing::Copy(canvas.Dc(), pieces.top, 0, 0);
    SkinDrawing::Copy(canvas.Dc(), pieces.bottom, 0, height - bottomHeight);
    SkinDrawing::Copy(canvas.Dc(), pieces.grip, 0, (height - HeightOf(pieces.grip)) / 2);
    return canvas.TakeBitmap();
}
