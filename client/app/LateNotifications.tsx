import { lazy, Suspense, useEffect, useState } from 'react';
import { afterFirstPaint } from '../core/ui/lateModule';

const Notifications = lazy(() => import('./NotificationsContainer'));

/** The notifications' container, mounted after the first paint; what is shown before it waits in their store. */
export function LateNotifications() {
  const [mounted, setMounted] = useState(false);
  useEffect(() => afterFirstPaint(() => setMounted(true)), []);
  return mounted ? <Suspense fallback={null}><Notifications /></Suspense> : null;
}
