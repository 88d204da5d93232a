#pragma once
// Circles, plain or filled: the start point is the centre and the end point lies on the rim.
#include "whiteboard/WhiteboardShape.h"

class CWhiteboardCircle : public CWhiteboardShape
{
public:
    CWhiteboardCircle(const std::string& id, const wxPoint& centre, const wxColour& border, int lineWidth);

    // The radius is the integer part of the distance, at least 1.
    void SetEndPoint(const wxPoint& point) override;
    bool Draw(wxDC& dc) override;
    wxRect GetBoundingRect() const override;
    std::unique_ptr<CWhiteboardShape> Clone(const std::string& newId) const override;
    std::string GetTypeName() const override { return "Circle"; }

    int GetRadius() const { return m_Radius; }

protected:
    CWhiteboardCircle(const std::string& id, const wxPoint& centre, const wxColour& border, const wxColour& fill,
                      int lineWidth);
    std::unique_ptr<CWhiteboardShape> FinishClone(std::unique_ptr<CWhiteboardCircle> copy) const;

    int m_Radius = 1;
};

class CWhiteboardCircleFilled : public CWhiteboardCircle
{
public:
    CWhiteboardCircleFilled(const std::string& id, const wxPoint& centre, const wxColour& border,
                            const wxColour& fill, int lineWidth);
    std::unique_ptr<CWhiteboardShape> Clone(const std::string& newId) const override;
    std::string GetTypeName() const override { return "CircleFilled"; }
    bool CarriesFillColour() const override { return true; }
};
