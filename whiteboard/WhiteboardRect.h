#pragma once
// The rectangle family: rectangles and ellipses (plain or filled) and straight lines, all spanning
// the point where the drag began and the end point. No side is drawn thinner than 2 pixels.
#include "whiteboard/WhiteboardShape.h"

class CWhiteboardRect : public CWhiteboardShape
{
public:
    CWhiteboardRect(const std::string& id, const wxPoint& start, const wxColour& border, int lineWidth);

    void SetEndPoint(const wxPoint& point) override;
    bool Draw(wxDC& dc) override;
    wxRect GetBoundingRect() const override;
    std::unique_ptr<CWhiteboardShape> Clone(const std::string& newId) const override;
    std::string GetTypeName() const override { return "Rect"; }

    // A width or height of 0 or 1 becomes 2, one of -1 becomes -2.
    void NormalizeSize();

protected:
    // For the classes built on the rectangle, which set their own fill.
    CWhiteboardRect(const std::string& id, const wxPoint& start, const wxColour& border, const wxColour& fill,
                    int lineWidth);
    // The normalised span as a rectangle with positive sides (negative sizes reach left or up).
    wxRect GetDrawRect();
    // Clone's common part: geometry copied, then moved by (10, 10).
    std::unique_ptr<CWhiteboardShape> FinishClone(std::unique_ptr<CWhiteboardShape> copy) const;
};

class CWhiteboardRectFilled : public CWhiteboardRect
{
public:
    CWhiteboardRectFilled(const std::string& id, const wxPoint& start, const wxColour& border, const wxColour& fill,
                          int lineWidth);
    std::unique_ptr<CWhiteboardShape> Clone(const std::string& newId) const override;
    std::string GetTypeName() const override { return "RectFilled"; }
    bool CarriesFillColour() const override { return true; }
};

class CWhiteboardEllipse : public CWhiteboardRect
{
public:
    CWhiteboardEllipse(const std::string& id, const wxPoint& start, const wxColour& border, int lineWidth);
    bool Draw(wxDC& dc) override;
    std::unique_ptr<CWhiteboardShape> Clone(const std::string& newId) const override;
    std::string GetTypeName() const override { return "Ellipse"; }

protected:
    CWhiteboardEllipse(const std::string& id, const wxPoint& start, const wxColour& border, const wxColour& fill,
                       int lineWidth);
};

class CWhiteboardEllipseFilled : public CWhiteboardEllipse
{
public:
    CWhiteboardEllipseFilled(const std::string& id, const wxPoint& start, const wxColour& border,
                             const wxColour& fill, int lineWidth);
    std::unique_ptr<CWhiteboardShape> Clone(const std::string& newId) const override;
    std::string GetTypeName() const override { return "EllipseFilled"; }
    bool CarriesFillColour() const override { return true; }
};

class CWhiteboardLine : public CWhiteboardRect
{
public:
    CWhiteboardLine(const std::string& id, const wxPoint& start, const wxColour& border, int lineWidth);
    // From the start to the end; when the two are equal, to the end plus (1, 1), so one pixel shows.
    bool Draw(wxDC& dc) override;
    std::unique_ptr<CWhiteboardShape> Clone(const std::string& newId) const override;
    std::string GetTypeName() const override { return "Line"; }
};
