import { EmptyPage } from '../../core/ui/EmptyPage';

export default function WorkspacesPage() {
  return <EmptyPage title="Messages" heading="No Messages" text="Your conversations with your connections will show up here." />;
}
