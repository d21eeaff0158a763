/* Test builds and the bench's bare engine program run this same script once the page is up, so both report
   their first paint the same way: it waits for the first contentful paint, then returns it with
   DOMContentLoaded on the page's clock as JSON. Plain C, since the bare program is C. */
#pragma once

static const char kPageTimingScript[] =
    "const find = () => performance.getEntriesByName('first-contentful-paint')[0];"
    "const paint = find() || await new Promise((resolve) => new PerformanceObserver((list, observer) => {"
    "  if (find()) { observer.disconnect(); resolve(find()); } }).observe({ type: 'paint' }));"
    "const nav = performance.getEntriesByType('navigation')[0];"
    "return JSON.stringify({ origin: performance.timeOrigin, dcl: nav.domContentLoadedEventStart, fcp: paint.startTime "
    "});";
