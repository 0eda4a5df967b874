import { EmptyPage } from '../../core/ui/EmptyPage';

export default function PeoplePage() {
  return (
    <EmptyPage
      title="Connections"
      heading="No Members"
      text="It looks like you don’t have any connections yet. When a member accepts your invite, they will show up here."
    />
  );
}
