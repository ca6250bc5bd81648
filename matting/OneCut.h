#pragma once
// Subject/background separation in one graph cut: every pixel is a node, pixels of one colour bin are tied to
// an extra node of that bin by an appearance-overlap (L1) term, neighbours by a contrast-sensitive smoothness
// term, and the user's marks fix pixels to either side. The source side of the cut is the subject.

#include <opencv2/core.hpp>

#include "matting/MaxFlowGraph.h"

namespace matting {

using OneCutGraph = Graph<int, int, int>;

// mask: 8UC1 GrabCut labels on input (0 GC_BGD, 1 GC_FGD, 2 GC_PR_BGD, 3 GC_PR_FGD); 0 (background) or
// 1 (subject) on output. Throws cv::Exception on an empty image or a bad mask. Clears g_bStopOneCut first.
// The labels are those of the graph that addSmoothnessAndL1SeparationTerm and addWeights build, cut by its
// maximum flow (a node of neither tree on the subject's side); the flow itself runs on a smaller equivalent graph
// (OneCut.cpp), so a stopped cut leaves the partial labels of that graph's flow.
void oneCut(cv::InputArray image, cv::InputOutputArray mask, cv::Mat binPerPixel, int usedBins, float edgeVariance,
            cv::Rect rect, float smoothWeight, float l1Weight, int radius);

// The same cut on a graph the caller keeps from one call to the next: it is reset first and keeps its memory, so
// the calls after the first build their graph without fresh pages to fault in. Same result as the call above.
void oneCut(cv::InputArray image, cv::InputOutputArray mask, cv::Mat binPerPixel, int usedBins, float edgeVariance,
            cv::Rect rect, float smoothWeight, float l1Weight, int radius, OneCutGraph& graph);

// Raises g_bStopOneCut: a running cut ends early and leaves the partial segmentation in its mask.
void stopOneCut();

// binPerPixel must already be CV_32FC1 of the image's size; bins are numbered in order of first appearance.
void getBinPerPixel(cv::Mat& binPerPixel, const cv::Mat& image, int binsPerChannel, int& usedBins);
void getEdgeVariance(const cv::Mat& image, int radius, float& variance);
int getl1penalty(const cv::Mat& binPerPixel, const cv::Mat& mask, int usedBins);
int addSmoothnessAndL1SeparationTerm(OneCutGraph* graph, const cv::Mat& image, const cv::Mat& mask,
                                     const cv::Mat& binPerPixel, cv::Rect rect, int usedBins, float edgeVariance,
                                     float smoothWeight, float l1Weight, int radius);
int addWeights(OneCutGraph* graph, const cv::Mat& image, const cv::Mat& mask);
void checkMask(const cv::Mat& image, const cv::Mat& mask);

}  // namespace matting
