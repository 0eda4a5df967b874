// Raising alerts and running their click actions. Inside the desktop shell the host reports a click as
// "notification://action" with the alert's id; in a plain browser the notification's own click runs it.
import { listenToHost, sendDesktopNotification } from '../../core/host/host';
import type { AlertClick, AlertSpec } from './alertTable';

/** The 80 × 80 picture of web notifications (served from the bundle's assets). */
export const ALERT_ICON = '/icons/notification-80.png';

// Enough for every conversation with a recent alert; the oldest are forgotten first.
const REMEMBERED_CLICKS = 500;

export class AlertDesk {
  private readonly clicks = new Map<string, AlertClick>();
  private open: (click: AlertClick) => void = () => undefined;

  /** What a click does (the page's navigation changes as it renders). */
  setOpener(open: (click: AlertClick) => void): void {
    this.open = open;
  }

  raise(alert: AlertSpec): void {
    this.clicks.delete(alert.id);
    this.clicks.set(alert.id, alert.click);
    if (this.clicks.size > REMEMBERED_CLICKS) this.clicks.delete(this.clicks.keys().next().value as string);
    sendDesktopNotification(alert.title, alert.body, { id: alert.id, icon: ALERT_ICON, onClick: () => this.open(alert.click) }).catch(
      () => undefined,
    );
  }

  /** A click the host reported: the newest alert of that id opens its item. */
  clicked(id: string): void {
    const click = this.clicks.get(id);
    if (click) this.open(click);
  }

  /** Listens to the host's click reports; returns the function that stops it. */
  listen(): () => void {
    return listenToHost('notification://action', (payload) => {
      if (typeof payload?.id === 'string') this.clicked(payload.id);
    });
  }
}
